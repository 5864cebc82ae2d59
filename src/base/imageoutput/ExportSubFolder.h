#pragma once
// The output sub-folder of a folder of pictures: the folder's title made a creatable name in the
// export folder, and the folder there created, or reused when it stands already. Both export roads
// make a folder's sub-folder this way, once per folder and run.

#include <string>

class ExportSubFolder {
public:
    // Makes (or finds) the sub-folder titled `title` in `exportFolder`; its path with one trailing
    // "/" in `made`. False, logged, when the title gives no creatable name or something other than
    // a folder stands at its path.
    static bool Make(const std::string& exportFolder, std::string title, std::string& made);
};
