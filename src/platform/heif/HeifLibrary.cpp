#include "src/platform/heif/HeifLibrary.h"

#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>

#include <libheif/heif.h>

#include "src/foundation/utils/DynamicLoading.h"

namespace {

// By the name its soname gives, found at configure time.
constexpr const char* kPath = PM_HEIF_LIBRARY;
constexpr const char* kNotLoaded = "the HEIF library could not be loaded";

// libheif's kind of failure for a call that found no library to run in; the message lives as long
// as the process.
heif_error Unloaded() {
    return {heif_error_Unsupported_feature, heif_suberror_Unspecified, kNotLoaded};
}

// The functions the product calls, one line each: result, name, parameters, the arguments passed
// on, and what the call gives when the library could not be loaded. Each definition below must
// match libheif's declaration of the same C function (the compiler refuses two C functions of one
// name with different types), and the call goes through a pointer of the declared type.
#define PM_HEIF_FUNCTIONS(X)                                                                              \
    X(heif_filetype_result, heif_check_filetype, (const uint8_t* data, int len), (data, len),             \
      heif_filetype_no)                                                                                   \
    X(heif_context*, heif_context_alloc, (void), (), nullptr)                                             \
    X(void, heif_context_free, (heif_context* context), (context), )                                      \
    X(heif_error, heif_context_get_primary_image_handle, (heif_context* ctx, heif_image_handle** handle), \
      (ctx, handle), Unloaded())                                                                          \
    X(heif_error, heif_context_read_from_memory_without_copy,                                             \
      (heif_context* context, const void* mem, size_t size, const heif_reading_options* options),        \
      (context, mem, size, options), Unloaded())                                                          \
    X(heif_error, heif_decode_image,                                                                      \
      (const heif_image_handle* in_handle, heif_image** out_img, enum heif_colorspace colorspace,         \
       enum heif_chroma chroma, const heif_decoding_options* options),                                    \
      (in_handle, out_img, colorspace, chroma, options), Unloaded())                                      \
    X(heif_decoding_options*, heif_decoding_options_alloc, (), (), nullptr)                               \
    X(void, heif_decoding_options_free, (heif_decoding_options* options), (options), )                    \
    X(int, heif_image_get_bits_per_pixel_range, (const heif_image* image, enum heif_channel channel),     \
      (image, channel), -1)                                                                               \
    X(int, heif_image_get_height, (const heif_image* image, enum heif_channel channel), (image, channel), \
      -1)                                                                                                 \
    X(const uint8_t*, heif_image_get_plane_readonly,                                                      \
      (const heif_image* image, enum heif_channel channel, int* out_stride), (image, channel, out_stride), \
      nullptr)                                                                                            \
    X(int, heif_image_get_width, (const heif_image* image, enum heif_channel channel), (image, channel),  \
      -1)                                                                                                 \
    X(int, heif_image_handle_get_height, (const heif_image_handle* handle), (handle), 0)                  \
    X(int, heif_image_handle_get_list_of_thumbnail_IDs,                                                   \
      (const heif_image_handle* handle, heif_item_id* ids, int count), (handle, ids, count), 0)           \
    X(int, heif_image_handle_get_number_of_thumbnails, (const heif_image_handle* handle), (handle), 0)    \
    X(heif_error, heif_image_handle_get_thumbnail,                                                        \
      (const heif_image_handle* main_image_handle, heif_item_id thumbnail_id,                             \
       heif_image_handle** out_thumbnail_handle),                                                         \
      (main_image_handle, thumbnail_id, out_thumbnail_handle), Unloaded())                                \
    X(int, heif_image_handle_get_width, (const heif_image_handle* handle), (handle), 0)                   \
    X(int, heif_image_handle_has_alpha_channel, (const heif_image_handle* handle), (handle), 0)           \
    X(void, heif_image_handle_release, (const heif_image_handle* handle), (handle), )                     \
    X(void, heif_image_release, (const heif_image* image), (image), )

#define PM_HEIF_INDEX(result, name, parameters, arguments, failure) name,
enum class Function : int { PM_HEIF_FUNCTIONS(PM_HEIF_INDEX) kCount };
#undef PM_HEIF_INDEX

#define PM_HEIF_NAME(result, name, parameters, arguments, failure) #name,
constexpr const char* kNames[] = {PM_HEIF_FUNCTIONS(PM_HEIF_NAME)};
#undef PM_HEIF_NAME
constexpr int kFunctionCount = static_cast<int>(Function::kCount);
static_assert(std::size(kNames) == kFunctionCount);

struct Library {
    std::once_flag once;
    std::atomic<bool> ready{false};
    std::string error;
    DynamicLoading file;
    void* functions[kFunctionCount] = {};
};

// Never destroyed: the library stays in the process until it ends, as a linked one would, since a
// decoding thread may still run in it while static objects are destroyed.
Library& State() {
    static Library* const state = new Library;
    return *state;
}

template <typename Pointer>
Pointer Resolved(Function function) {
    return reinterpret_cast<Pointer>(State().functions[static_cast<int>(function)]);
}

void LoadOnce(Library& state) {
    std::string step = kPath;
    try {
        state.file.Load(kPath);
        for (int i = 0; i < kFunctionCount; ++i) {
            step = std::string(kPath) + " (" + kNames[i] + ")";
            state.functions[i] = state.file.GetFunction(kNames[i]);
        }
    } catch (const std::exception& e) {
        state.error = std::string(kNotLoaded) + ": " + step + ": " + DynamicLoading::OneLine(e.what());
        for (void*& function : state.functions) function = nullptr;
        state.file.Free();
        return;
    }
    state.ready.store(true, std::memory_order_release);
}

}  // namespace

bool HeifLibrary::Load() {
    Library& state = State();
    if (state.ready.load(std::memory_order_acquire)) return true;
    std::call_once(state.once, [&state] { LoadOnce(state); });
    return state.ready.load(std::memory_order_acquire);
}

std::string HeifLibrary::Error() {
    Load();
    return State().error;
}

bool HeifLibrary::Loaded() {
    return DynamicLoading::InProcess(kPath);
}

// libheif's functions, under libheif's names.
extern "C" {

#define PM_HEIF_FORWARD(result, name, parameters, arguments, failure) \
    result name parameters {                                          \
        if (!HeifLibrary::Load()) return failure;                     \
        return Resolved<decltype(&::name)>(Function::name) arguments; \
    }
PM_HEIF_FUNCTIONS(PM_HEIF_FORWARD)
#undef PM_HEIF_FORWARD

}  // extern "C"
