#pragma once
// Opens a picture file the way the image list's import does: the decoder plug-ins of the file's
// extension, in the registry's order, then, when all of those refuse it, the decoders of what its
// first bytes announce (a HEIC photo named ".jpg"), each decoder at most once. A decoder's definite
// refusal (PictureRefusal: too large, damaged) ends the search with its reason. The loader's threads
// and the command line both open through it, so the two take the same files.

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/decoders/image/IDecoderPlugin.h"
#include "src/host/resources/DecoderLookup.h"

class Resource;

class PictureOpener {
public:
    struct Outcome {
        // The opened picture; null when no decoder opened the file.
        std::shared_ptr<Resource> resource;
        // A decoder refused the file definitely: its kind here, its text in `message`.
        bool refused = false;
        PictureRefusal::Kind refusal = PictureRefusal::Damaged;
        // The refusal's text; otherwise what the last decoder that failed threw (empty when every
        // decoder only declined the file).
        std::string message;
        // The extension of the file name, without the dot.
        std::string extension;
    };

    explicit PictureOpener(DecoderLookup lookup);

    // An empty file (0 bytes) that the decoders of its format declined is refused as damaged, "it
    // is empty, 0 bytes long". Never throws for a decoder's failure; safe to call from several threads
    // at once when the lookup and the decoders are.
    Outcome Open(const std::string& path) const;

    // Whether the decoder's image list (the first group of its first image category) holds the
    // extension, in any case; in a folder with an 8.3 short name also ".jpe" and ".web".
    static bool PassesExtensionTest(const std::string& path, const std::string& extension,
                                    const std::vector<SupportedExtensionEntry>& formats);

private:
    // The first of `decoders` not in `tried` (each is added to it) that lists `extension` and opens
    // the file, into `outcome`; false when none does or one refused the file (`outcome.refused`).
    // `asked` is set when a decoder was asked to open the file.
    bool OpenWith(const std::string& path, const std::vector<IDecoderPlugin*>& decoders,
                  const std::string& extension, std::vector<IDecoderPlugin*>& tried, Outcome& outcome,
                  bool& asked) const;

    const DecoderLookup lookup;
};
