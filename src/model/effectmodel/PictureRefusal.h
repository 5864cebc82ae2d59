#pragma once
// A decoder's definite answer that a file holds a picture it will not deliver: too large for the
// pixel budget, or damaged (cut short, corrupt data). Unlike an unrecognised file, no other decoder
// is asked after it: the loader reports the reason to the user as it is.

#include <cstdint>
#include <stdexcept>
#include <string>

class PictureRefusal : public std::runtime_error {
public:
    enum Kind : int32_t {
        // More pixels than PixelBudget allows (the size is read from the header, nothing decoded).
        TooLarge = 1,
        // The file starts like a picture of the format but its data is cut short or corrupt.
        Damaged = 2,
        // At decoding: the file is no longer the picture that was added (another size), so the
        // sizes and the turn planned from it no longer hold.
        Changed = 3,
    };

    // `message` says what is wrong in the decoder's words: the size against the budget
    // (PixelBudget::Describe), or what the library found damaged. The import report shows it
    // after its own heading for the kind.
    PictureRefusal(Kind kind, std::string path, const std::string& message, int64_t width = 0,
                   int64_t height = 0);
    ~PictureRefusal() override;

    Kind GetKind() const { return kind; }
    const std::string& Path() const { return path; }
    // The size the header states (TooLarge); 0 when unknown.
    int64_t Width() const { return width; }
    int64_t Height() const { return height; }

    // The refusal of a damaged file, with the library's own words for what is wrong (a plain text
    // when it gave none), without the line break or spaces some libraries end them with.
    static PictureRefusal Damage(const std::string& path, const std::string& detail);

private:
    Kind kind;
    std::string path;
    int64_t width;
    int64_t height;
};
