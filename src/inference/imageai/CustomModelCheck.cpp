/*
 * Decides whether an ONNX file can serve as a super-resolution model and finds out how to drive
 * it. Check() runs its stages in order, each filling fields of one entry that later stages rely
 * on, and the first refusal ends it. The graph is read first; then an engine loads it, the scale
 * is measured, unstated conventions are probed, and the model is loaded again in its final form
 * for speed and reach. PreparedBytes() is the counterpart at time of use: it compares the file
 * with the entry's digest and wraps it through the same ConventionsOf().
 */
#include "src/inference/imageai/CustomModelCheck.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QString>

#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ReachProbe.h"
#include "src/foundation/engine/include/IImageAIInference.h"

namespace {

using Refusal = CustomModelCheck::Refusal;
using Outcome = CustomModelCheck::Outcome;

// The context must be the one named in the QT_TRANSLATE_NOOP marks, or the marked texts would not
// be found in the translations.
QString TrQ(const char* text) {
    return QCoreApplication::translate("CustomModelCheck", text);
}

// The stages below return a default Outcome when they pass and one made here when they do not.
Outcome Refuse(Refusal refusal, const QString& reason) {
    Outcome outcome;
    outcome.refusal = refusal;
    outcome.reason = reason.toStdString();
    return outcome;
}

// Both lambdas take unsigned char because the cctype functions are undefined for negative values,
// which bytes above 127 would give as plain char. With the spaces gone "[0, 255]" and "[0,255]"
// compare equal.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }),
               text.end());
    return text;
}

// The first metadata value among `keys` (case-insensitive names), lower-case without spaces.
std::string MetadataValue(const std::map<std::string, std::string>& metadata,
                          const std::vector<std::string>& keys) {
    // The map's order decides, not the order of `keys`: with both "range" and "input_range"
    // present, "input_range" sorts first and answers. The wanted names must be given in lower case
    // without spaces, since only the metadata's side is normalised. An empty result counts as not
    // stated.
    for (const auto& [key, value] : metadata)
        for (const std::string& wanted : keys)
            if (Lower(key) == wanted) return Lower(value);
    return std::string();
}

// A run of the engine on {1, 3, height, width} floats; the output planes and their size.
struct RunResult {
    // The planes and sizes hold a result only when this is true; otherwise `message` tells what
    // failed.
    bool ok = false;
    std::vector<float> planes;
    int channels = 0;
    int width = 0;
    int height = 0;
    std::string message;
};

// Turns the ways a run can fail, a false return, an exception or an unusable output, into a result
// with `ok` false, so the callers have one test to make.
RunResult RunOnce(IImageAIInference& engine, const std::vector<float>& input, int width, int height) {
    RunResult result;
    float* output = nullptr;
    uint64_t count = 0;
    uint64_t dim1 = 0;
    uint64_t dim2 = 0;
    try {
        if (!engine.DoInference(width, height, input.data(), &output, &count, &dim1, &dim2)) {
            result.message = engine.GetLastMessage();
            return result;
        }
    } catch (const std::exception& error) {
        result.message = error.what();
        return result;
    }
    int64_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;
    const int rank = engine.GetOutputShape(0, &d0, &d1, &d2, &d3, nullptr);
    // The zero tests come before the remainder, which would otherwise divide by zero. A count that
    // is no multiple of dim1 * dim2 cannot be split into whole rows.
    if (output == nullptr || dim1 == 0 || dim2 == 0 || count % (dim1 * dim2) != 0) {
        result.message = "the output is empty";
        return result;
    }
    result.channels = static_cast<int>(dim1);
    result.height = static_cast<int>(dim2);
    // The width is what remains of the count: 15360 values with dim1 = 3 and dim2 = 64 give 15360
    // / 192 = 80.
    result.width = static_cast<int>(count / (dim1 * dim2));
    // The quotient would also take in a batch above 1; a reported fourth dimension is the width
    // alone.
    if (rank == 4 && d3 > 0) result.width = static_cast<int>(d3);
    // Copied out, so the result does not depend on what a later run does with the engine's buffer.
    result.planes.assign(output, output + count);
    result.ok = true;
    return result;
}

bool AllFinite(const std::vector<float>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// A deterministic picture with smooth colour, edges and fine detail; planes {3, height, width}, 0..1,
// red-heavy on one side and blue-heavy on the other so that channel orders differ.
std::vector<float> TestPicture(int width, int height) {
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<float> planes(static_cast<size_t>(3) * width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The divisor is at least 1, so a picture one pixel wide or high gives 0 instead of
            // dividing by zero.
            const double u = static_cast<double>(x) / std::max(1, width - 1);
            const double v = static_cast<double>(y) / std::max(1, height - 1);
            // A checkerboard of cells 3 pixels wide and 5 high: x 0 to 2 with y 0 to 4 is raised
            // by 0.15, x 3 to 5 beside it is not. The hard edges give the probes detail that a
            // plain gradient lacks.
            const double stripes = ((x / 3 + y / 5) % 2 == 0) ? 0.15 : 0.0;
            // Along the top row, without stripes, red climbs from 0.15 to 0.85 while blue falls
            // from 0.85 to 0.15, so swapping them changes the picture strongly. Sums can pass 1,
            // as blue does at the lower left with 0.85 + 0.2 = 1.05, hence the clamp below.
            const double rgb[3] = {0.15 + 0.7 * u + stripes,
                                   0.3 + 0.3 * std::sin(6.0 * v) * u + 0.5 * stripes,
                                   0.85 - 0.7 * u + 0.2 * v};
            for (int c = 0; c < 3; ++c)
                planes[(static_cast<size_t>(c) * height + y) * width + x] =
                    static_cast<float>(std::clamp(rgb[c], 0.0, 1.0));
        }
    }
    return planes;
}

// The mean of scale x scale blocks.
std::vector<float> Shrink(const std::vector<float>& planes, int width, int height, int scale) {
    // The sides are expected to be multiples of the scale, as ProbeConventions makes them; a
    // remainder at the right or bottom would be left out.
    const int w = width / scale;
    const int h = height / scale;
    std::vector<float> small(static_cast<size_t>(3) * w * h);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        sum += planes[(static_cast<size_t>(c) * height + y * scale + dy) * width + x * scale +
                                      dx];
                // At scale 2 each small pixel is the sum of 4 pixels divided by 4, so the values
                // stay within 0..1. The sum is kept in double to limit rounding.
                small[(static_cast<size_t>(c) * h + y) * w + x] = static_cast<float>(sum / (scale * scale));
            }
    return small;
}

}  // namespace

CustomModelCheck::CustomModelCheck(ImageAI& host) : host(host) {}
CustomModelCheck::CustomModelCheck(ImageAI& host, Limits limits) : host(host), limits(limits) {}

// Binary mode keeps the bytes exactly as stored, which the digest depends on. An empty file
// succeeds with empty bytes, and a file that cannot be opened leaves `bytes` unchanged.
bool CustomModelCheck::ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return false;
    bytes = content.str();
    return true;
}

std::string CustomModelCheck::Sha256(const std::string& bytes) {
    // fromRawData refers to the caller's bytes without copying them, which is enough because the
    // array lives only for this expression. The digest is lower-case hex text, and PreparedBytes
    // compares it as text, so stored digests must have the same form.
    return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

OnnxImageGraph::Conventions CustomModelCheck::ConventionsOf(const CustomModelEntry& entry) {
    OnnxImageGraph::Conventions conventions;
    conventions.channelsLast = entry.channelsLast;
    conventions.inputType = entry.float16 ? OnnxImageGraph::kFloat16 : OnnxImageGraph::kFloat;
    // One type serves both ends because ReadLayout refuses a model whose input and output types
    // differ.
    conventions.outputType = conventions.inputType;
    conventions.range255 = entry.range255;
    conventions.bgr = entry.bgr;
    conventions.fixedWidth = entry.fixedWidth;
    conventions.fixedHeight = entry.fixedHeight;
    conventions.scale = entry.scale;
    return conventions;
}

// On success `reason` is not touched, so a caller that passes it empty can read empty as success.
// On failure `bytes` keeps its old content.
bool CustomModelCheck::PreparedBytes(const CustomModelEntry& entry, std::string& bytes, std::string& reason) {
    std::string file;
    if (!ReadFile(entry.file, file)) {
        reason = TrQ(QT_TRANSLATE_NOOP("CustomModelCheck", "The model file %1 cannot be read."))
                     .arg(QString::fromStdString(entry.file))
                     .toStdString();
        return false;
    }
    // The digest is taken from the same bytes that are wrapped below, so a change on disk after
    // the read has no effect on this request. It has to come before the move, which gives the
    // bytes away.
    if (Sha256(file) != entry.sha256) {
        reason = TrQ(QT_TRANSLATE_NOOP(
                         "CustomModelCheck",
                         "The model file %1 has changed since it was added; add it again to use it."))
                     .arg(QString::fromStdString(entry.file))
                     .toStdString();
        return false;
    }
    try {
        bytes = OnnxImageGraph(std::move(file)).Wrap(ConventionsOf(entry));
    } catch (const std::exception& error) {
        reason = error.what();
        return false;
    }
    return true;
}

namespace {

// The file read as an ONNX graph.
Outcome ReadGraph(const std::string& path, std::string& bytes, std::unique_ptr<OnnxImageGraph>& graph) {
    if (!CustomModelCheck::ReadFile(path, bytes))
        return Refuse(Refusal::Unreadable,
                      TrQ(QT_TRANSLATE_NOOP("CustomModelCheck", "The file %1 cannot be read."))
                          .arg(QString::fromStdString(path)));
    try {
        // The bytes are passed without a move because Check() still computes the digest from them.
        graph = std::make_unique<OnnxImageGraph>(bytes);
    } catch (const OnnxImageGraph::ReadError& error) {
        if (error.truncated)
            return Refuse(
                Refusal::Truncated,
                TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                      "The file is cut short or damaged: it is not a complete ONNX model.")));
        return Refuse(Refusal::NotOnnx,
                      TrQ(QT_TRANSLATE_NOOP("CustomModelCheck", "The file is not an ONNX model.")));
    }
    return Outcome();
}

// One image input and one output.
Outcome CheckValues(const OnnxImageGraph& graph) {
    if (graph.Inputs().size() != 1)
        return Refuse(
            Refusal::Inputs,
            TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                  "The model has %1 inputs; a super-resolution model has one image input."))
                .arg(graph.Inputs().size()));
    if (graph.Outputs().size() != 1)
        return Refuse(
            Refusal::Outputs,
            TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                  "The model has %1 outputs; a super-resolution model has one image output."))
                .arg(graph.Outputs().size()));
    const OnnxImageGraph::Value& input = graph.Inputs().front();
    // ReadLayout indexes dims[1] to dims[3] without a test of its own and relies on this one. The
    // output's declared shape is not examined here; the trial runs show what the model really
    // gives.
    if (!input.hasShape || input.dims.size() != 4)
        return Refuse(
            Refusal::NotImage,
            TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                  "The model's input is not an image (4 dimensions: batch, channels, "
                                  "height, width, or batch, height, width, channels).")));
    return Outcome();
}

// The input's layout, channels and fixed size, and the element type of input and output.
Outcome ReadLayout(const OnnxImageGraph& graph, CustomModelEntry& entry) {
    const OnnxImageGraph::Value& input = graph.Inputs().front();
    const OnnxImageGraph::Value& output = graph.Outputs().front();
    // Layout: where the 3 channels are, unless the metadata says.
    const std::string layout = MetadataValue(graph.Metadata(), {"layout", "data_format", "dataformat"});
    const auto& dims = input.dims;
    // A stated layout outranks the dimensions. Without one, {1, -1, -1, 3} is read as channels
    // last and {1, 3, -1, -1} as channels first; if both places hold 3, channels first is taken.
    if (layout == "nhwc" || layout == "channels_last")
        entry.channelsLast = true;
    else if (layout == "nchw" || layout == "channels_first")
        entry.channelsLast = false;
    else
        entry.channelsLast = dims[3] == 3 && dims[1] != 3;
    const int64_t channels = entry.channelsLast ? dims[3] : dims[1];
    // An open channel dimension, -1, passes here; the trial runs then feed three channels and show
    // whether the model accepts them.
    if (channels != 3 && channels != -1)
        return Refuse(
            Refusal::Channels,
            TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                  "The model takes %1 channels; it must take 3 (red, green, blue)."))
                .arg(channels));
    const int64_t inHeight = entry.channelsLast ? dims[1] : dims[2];
    const int64_t inWidth = entry.channelsLast ? dims[2] : dims[3];
    // Later code tests only fixedWidth > 0 to learn whether the size is fixed, which holds only if
    // both sides are fixed or both open.
    if ((inWidth > 0) != (inHeight > 0))
        return Refuse(
            Refusal::NotImage,
            TrQ(QT_TRANSLATE_NOOP(
                "CustomModelCheck",
                "The model fixes only one of its input's sides; it needs both open or both fixed.")));
    if (inWidth > 0) {
        // The limits are tested on the 64-bit values, before the casts to int below, so a huge
        // dimension is refused and not cut down to a plausible one.
        if (inWidth < 8 || inHeight < 8 || inWidth > 4096 || inHeight > 4096)
            return Refuse(
                Refusal::NotImage,
                TrQ(QT_TRANSLATE_NOOP(
                        "CustomModelCheck",
                        "The model's fixed input size %1x%2 is not usable (8 to 4096 pixels a side)."))
                    .arg(inWidth)
                    .arg(inHeight));
        entry.fixedWidth = static_cast<int>(inWidth);
        entry.fixedHeight = static_cast<int>(inHeight);
    }
    auto typeOk = [](int type) { return type == OnnxImageGraph::kFloat || type == OnnxImageGraph::kFloat16; };
    if (!typeOk(input.elementType) || !typeOk(output.elementType) || input.elementType != output.elementType)
        return Refuse(Refusal::ElementType,
                      TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                            "The model's input and output must both be float32 or both "
                                            "float16 (ONNX types %1 and %2)."))
                          .arg(input.elementType)
                          .arg(output.elementType));
    entry.float16 = input.elementType == OnnxImageGraph::kFloat16;
    return Outcome();
}

// The conventions the metadata states: `rangeKnown` and `orderKnown` tell which; the rest is probed.
void ReadStatedConventions(const OnnxImageGraph& graph, CustomModelEntry& entry, bool& rangeKnown,
                           bool& orderKnown) {
    const std::string range =
        MetadataValue(graph.Metadata(), {"pixel_range", "value_range", "input_range", "range"});
    const std::string order =
        MetadataValue(graph.Metadata(), {"channel_order", "color_order", "colour_order", "channels"});
    // Known until no accepted spelling matches. A value such as "0 .. 255" arrives here as
    // "0..255" and is accepted; missing or unrecognised text leaves the range to the probe.
    rangeKnown = true;
    if (range == "0..255" || range == "0-255" || range == "[0,255]" || range == "255")
        entry.range255 = true;
    else if (range == "0..1" || range == "0-1" || range == "[0,1]" || range == "1")
        entry.range255 = false;
    else
        rangeKnown = false;
    orderKnown = true;
    if (order == "bgr")
        entry.bgr = true;
    else if (order == "rgb")
        entry.bgr = false;
    else
        orderKnown = false;
    // "metadata" needs both facts stated; with just one the other is probed and both sources are
    // named.
    entry.conventionsFrom =
        rangeKnown && orderKnown ? "metadata" : (rangeKnown || orderKnown ? "metadata, probe" : "probe");
}

// Loads the model with the conventions of `trial` (without its fixed size unless asked: the probes
// run at the model's size); false with the refusal in `refused`.
bool LoadTrial(IImageAIInference& engine, const OnnxImageGraph& graph, const CustomModelEntry& trial,
               bool withFixedSize, Outcome& refused) {
    // Each trial wraps the same parsed graph anew with its own conventions, so the file need not
    // be read or parsed again between trials.
    OnnxImageGraph::Conventions conventions = CustomModelCheck::ConventionsOf(trial);
    // A size of 0 stands for open sides. The caller must then feed the model's own size if it has
    // a fixed one, as MeasureScale and ProbeConventions do.
    if (!withFixedSize) conventions.fixedWidth = conventions.fixedHeight = 0;
    std::string wrapped;
    try {
        wrapped = graph.Wrap(conventions);
    } catch (const std::exception& error) {
        refused = Refuse(Refusal::OperatorSet,
                         TrQ(QT_TRANSLATE_NOOP("CustomModelCheck", "The model cannot be converted: %1"))
                             .arg(error.what()));
        return false;
    }
    // Stays false when LoadModel throws, so an exception and a false return end in the same
    // refusal, each with its own text.
    bool loaded = false;
    std::string message;
    try {
        loaded = engine.LoadModel(wrapped.data(), wrapped.size(), -1);
        if (!loaded) message = engine.GetLastMessage();
    } catch (const std::exception& error) {
        message = error.what();
    }
    if (!loaded)
        refused = Refuse(Refusal::RuntimeRefused,
                         TrQ(QT_TRANSLATE_NOOP("CustomModelCheck", "ONNX Runtime cannot load the model: %1"))
                             .arg(QString::fromStdString(message)));
    return loaded;
}

Outcome RunFailed(int width, int height, const std::string& message) {
    return Refuse(Refusal::RunFailed,
                  TrQ(QT_TRANSLATE_NOOP("CustomModelCheck", "The model fails on a %1x%2 picture: %3"))
                      .arg(width)
                      .arg(height)
                      .arg(QString::fromStdString(message)));
}

Outcome NotFinite() {
    return Refuse(Refusal::NonFinite,
                  TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                        "The model gives values that are not numbers or infinite.")));
}

// The scale, from runs of the loaded model at two sizes (multiples of 8, which most networks'
// strides need), or at its fixed size.
Outcome MeasureScale(IImageAIInference& engine, CustomModelEntry& entry) {
    // Two shapes, one wide and one tall, catch a model whose output does not follow its input. One
    // that gave 80x64 for both would pass as scale 2 on 40x32, but 80 is no multiple of 24 and the
    // second run refuses it. A fixed size allows only one run.
    std::vector<std::pair<int, int>> sizes;
    if (entry.fixedWidth > 0)
        sizes = {{entry.fixedWidth, entry.fixedHeight}};
    else
        sizes = {{40, 32}, {24, 48}};
    // 0 means that no run has set the scale yet, so the first run is compared with none.
    int scale = 0;
    for (const auto& [w, h] : sizes) {
        const std::vector<float> picture = TestPicture(w, h);
        RunResult run = RunOnce(engine, picture, w, h);
        if (!run.ok) return RunFailed(w, h, run.message);
        if (run.channels != 3)
            return Refuse(
                Refusal::Channels,
                TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                      "The model gives %1 channels; it must give 3 (red, green, blue)."))
                    .arg(run.channels));
        if (!AllFinite(run.planes)) return NotFinite();
        // Checked before the divisions below, which would round down: 40 pixels becoming 100 would
        // otherwise pass as scale 2. An output smaller than the input leaves a remainder too and
        // is refused here.
        if (run.width % w != 0 || run.height % h != 0)
            return Refuse(
                Refusal::ScaleNotInteger,
                TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                      "The model turns %1x%2 pixels into %3x%4: not a whole scale."))
                    .arg(w)
                    .arg(h)
                    .arg(run.width)
                    .arg(run.height));
        const int sx = run.width / w;
        const int sy = run.height / h;
        // The scale must agree across and down and also between the runs: 40x32 to 80x64 gives 2
        // and 2, and the 24x48 run must then give 48x96.
        if (sx != sy || (scale != 0 && sx != scale))
            return Refuse(
                Refusal::ScaleUnequal,
                TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                      "The model enlarges by %1 across and %2 down; both must be the same."))
                    .arg(sx)
                    .arg(sy));
        scale = sx;
    }
    // The later stages divide by the scale and size their pictures with it, so they rely on it
    // being at least 1 and small.
    if (scale < 1 || scale > 8)
        return Refuse(
            Refusal::ScaleOutOfRange,
            TrQ(QT_TRANSLATE_NOOP("CustomModelCheck", "The model's scale %1 is outside 1 to 8.")).arg(scale));
    entry.scale = scale;
    return Outcome();
}

// Range and order not stated: the hypothesis that best gives back a picture from its reduction.
Outcome ProbeConventions(IImageAIInference& engine, const OnnxImageGraph& graph, CustomModelEntry& entry,
                         bool rangeKnown, bool orderKnown) {
    const int scale = entry.scale;
    // The trials are loaded without the fixed size, so the reduced picture itself must have the
    // model's size.
    const int lowWidth = entry.fixedWidth > 0 ? entry.fixedWidth : 32;
    const int lowHeight = entry.fixedHeight > 0 ? entry.fixedHeight : 24;
    // The full picture is the answer expected from the model when it is fed the reduction. At
    // scale 4 with open sides that is 128x96 reduced to 32x24.
    const std::vector<float> full = TestPicture(lowWidth * scale, lowHeight * scale);
    const std::vector<float> low = Shrink(full, lowWidth * scale, lowHeight * scale, scale);
    // A negative error marks a combination that was not tried or gave no usable output. The first
    // index is the range (1 for 0..255), the second the order (1 for BGR).
    double errors[2][2] = {{-1, -1}, {-1, -1}};
    for (int r = 0; r < 2; ++r) {
        // A stated range leaves one value of r to try, and a stated order one value of o: four
        // loads when nothing is stated, two when one fact is.
        if (rangeKnown && (r == 1) != entry.range255) continue;
        for (int o = 0; o < 2; ++o) {
            if (orderKnown && (o == 1) != entry.bgr) continue;
            // The conventions go into the wrapped graph, so the picture fed in and the one
            // compared with stay 0..1 in RGB for every trial.
            CustomModelEntry trial = entry;
            trial.range255 = r == 1;
            trial.bgr = o == 1;
            Outcome refused;
            // A load that fails ends the whole check, whereas a run that fails or gives another
            // size only drops this combination.
            if (!LoadTrial(engine, graph, trial, false, refused)) return refused;
            RunResult run = RunOnce(engine, low, lowWidth, lowHeight);
            if (!run.ok || run.planes.size() != full.size()) continue;
            double sum = 0;
            for (size_t i = 0; i < full.size(); ++i) {
                const float v = run.planes[i];
                // The output is clamped first, so overshoot beyond 0..1 costs nothing more. A
                // value that is not finite counts as 1, the largest error a clamped value can
                // have, so such a combination loses without spoiling the sum.
                sum += std::isfinite(v) ? std::fabs(std::clamp(v, 0.0f, 1.0f) - full[i]) : 1.0;
            }
            errors[r][o] = sum / static_cast<double>(full.size());
        }
    }
    // 0..1 and RGB unless the other is clearly better: a tenth less error and at least 1% of the
    // range less (a network's small differences between its channels decide nothing).
    auto better = [](double candidate, double base) {
        // Both margins must hold. Against 0.20 an error of 0.17 wins, being below 0.18 and 0.03
        // less; against 0.05 an error of 0.041 is below 0.045 but only 0.009 less, and loses.
        return candidate >= 0 && (base < 0 || (candidate < 0.9 * base && base - candidate > 0.01));
    };
    double best = -1;
    // Starts from the entry, so its range and order stay as they are if no combination gave an
    // error value.
    CustomModelEntry chosen = entry;
    for (int r = 0; r < 2; ++r)
        for (int o = 0; o < 2; ++o) {
            if (errors[r][o] < 0) continue;
            // The first usable combination is taken as it is, and later ones must clearly beat the
            // best so far. The loops begin with 0..1 and RGB, which gives that pair its
            // preference; changing their order would change the default.
            if (best < 0 || better(errors[r][o], best)) {
                best = errors[r][o];
                chosen.range255 = r == 1;
                chosen.bgr = o == 1;
            }
        }
    entry.range255 = chosen.range255;
    entry.bgr = chosen.bgr;
    return Outcome();
}

// The model as it will run: finite on the test picture, and its speed.
Outcome MeasureSpeed(IImageAIInference& engine, CustomModelEntry& entry) {
    const int timeWidth = entry.fixedWidth > 0 ? entry.fixedWidth : 64;
    const int timeHeight = entry.fixedHeight > 0 ? entry.fixedHeight : 64;
    const std::vector<float> timing = TestPicture(timeWidth, timeHeight);
    // The first run is left out of the timing because it may include one-time set-up work. It also
    // tests the final conventions, which can differ from those the scale was measured with.
    RunResult warm = RunOnce(engine, timing, timeWidth, timeHeight);
    if (!warm.ok) return RunFailed(timeWidth, timeHeight, warm.message);
    if (!AllFinite(warm.planes)) return NotFinite();
    const auto started = std::chrono::steady_clock::now();
    RunResult timed = RunOnce(engine, timing, timeWidth, timeHeight);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Counted in output pixels: 64x64 at scale 4 gives 65536 pixels or 0.065536 megapixels, so a
    // run of 0.13 s is about 1.98 s per megapixel.
    const double megapixels = static_cast<double>(timeWidth) * timeHeight * entry.scale * entry.scale / 1e6;
    // If only the timed run fails the model is still accepted, with 0 as its speed.
    entry.secondsPerMegapixel = timed.ok ? seconds / megapixels : 0;
    return Outcome();
}

// The reach for the tiled pass, measured up to `reachLimit` input pixels (-1 when unbounded there).
void MeasureReach(IImageAIInference& engine, CustomModelEntry& entry, int reachLimit) {
    // A fixed input bounds how far the probe can look: 64x48 gives (48 - 1) / 4 = 11. The smallest
    // side ReadLayout accepts, 8, still gives 1, so the early return below is reached only through
    // a reachLimit under 1.
    int limit = reachLimit;
    if (entry.fixedWidth > 0)
        limit = std::min(limit, (std::min(entry.fixedWidth, entry.fixedHeight) - 1) / 4);
    entry.reach = -1;
    if (limit < 1) return;
    // Adapts the engine to the probe: interleaved bytes become separate planes of 0..1 floats. For
    // pixel i, channel c moves from i * 3 + c to c * width * height + i. The engine is captured by
    // reference, so the function must not be kept beyond this call.
    const ReachProbe::Run run = [&engine](const std::vector<uint8_t>& pixels, int width, int height,
                                          std::vector<float>& planes) {
        std::vector<float> input(static_cast<size_t>(3) * width * height);
        for (int i = 0; i < width * height; ++i)
            for (int c = 0; c < 3; ++c)
                input[static_cast<size_t>(c) * width * height + i] =
                    pixels[static_cast<size_t>(i) * 3 + c] / 255.0f;
        RunResult result = RunOnce(engine, input, width, height);
        if (!result.ok || result.channels != 3) return false;
        planes = std::move(result.planes);
        return true;
    };
    const ReachProbe::Result reach = ReachProbe::Measure(run, entry.scale, limit);
    // A failed probe and a reach that is not bounded within the limit both leave -1, so that value
    // alone does not tell them apart.
    if (reach.ok && reach.bounded) entry.reach = reach.reach;
}

}  // namespace

CustomModelCheck::Outcome CustomModelCheck::Check(const std::string& path, const std::string& name) {
    std::string bytes;
    std::unique_ptr<OnnxImageGraph> graph;
    if (Outcome refused = ReadGraph(path, bytes, graph); !refused.Usable()) return refused;
    if (Outcome refused = CheckValues(*graph); !refused.Usable()) return refused;
    CustomModelEntry entry;
    entry.name = name;
    entry.file = path;
    // Taken from the bytes that were parsed, not from a second read, so the digest belongs to
    // exactly the model examined here.
    entry.sha256 = Sha256(bytes);
    if (Outcome refused = ReadLayout(*graph, entry); !refused.Usable()) return refused;
    bool rangeKnown = false, orderKnown = false;
    ReadStatedConventions(*graph, entry, rangeKnown, orderKnown);

    // Made only after the file has passed the checks that need no engine, so a file of the wrong
    // kind is refused with its own reason even when no engine is available.
    std::shared_ptr<IImageAIInference> engine = host.MakeEngine(0);
    if (!engine)
        return Refuse(Refusal::RuntimeRefused,
                      TrQ(QT_TRANSLATE_NOOP("CustomModelCheck",
                                            "No ONNX Runtime engine is loaded to check the model.")));
    engine->SetThreadCount(0);
    Outcome refused;
    // The scale, and any range or order not stated, still have their default values in this load.
    // MeasureScale compares only sizes and finiteness, so it does not need the right colours.
    if (!LoadTrial(*engine, *graph, entry, false, refused)) return refused;
    if (refused = MeasureScale(*engine, entry); !refused.Usable()) return refused;
    if (!rangeKnown || !orderKnown) {
        if (refused = ProbeConventions(*engine, *graph, entry, rangeKnown, orderKnown); !refused.Usable())
            return refused;
    }
    // Needed even when nothing was probed: the engine still holds a trial without the fixed size,
    // and after probing it holds the last combination tried, which need not be the chosen one.
    // Speed and reach have to be measured on the final form.
    if (!LoadTrial(*engine, *graph, entry, true, refused)) return refused;
    if (refused = MeasureSpeed(*engine, entry); !refused.Usable()) return refused;
    MeasureReach(*engine, entry, limits.reachLimit);

    Outcome outcome;
    outcome.entry = entry;
    // Slowness only adds a warning; the outcome still carries the complete entry and no refusal.
    if (entry.secondsPerMegapixel > limits.slowSecondsPerMegapixel)
        outcome.warning =
            TrQ(QT_TRANSLATE_NOOP(
                    "CustomModelCheck",
                    "The model is slow: %1 s per output megapixel on this computer (more than %2 s); "
                    "large pictures will take long."))
                .arg(entry.secondsPerMegapixel, 0, 'f', 1)
                .arg(limits.slowSecondsPerMegapixel, 0, 'f', 0)
                .toStdString();
    return outcome;
}
