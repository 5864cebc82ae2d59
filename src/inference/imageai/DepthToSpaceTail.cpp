/*
 * Splits an ONNX model whose last step is a DepthToSpace, with or without a Clip after it, into a
 * shorter model that outputs the DepthToSpace's input, and does that last step itself on the float
 * planes the shorter model gives. Split finds the operator set and the graph, reads the graph into
 * lists of names and payloads, and has TailFinder match the end backwards from the one graph
 * output. The fields that stay are then copied byte for byte. The parsed types hold views into the
 * caller's bytes, so those must outlive the split, while the result owns its model. Whatever does
 * not fit exactly gives nullopt. Unpack rearranges and clamps with the block, order and bounds
 * read from the removed nodes.
 */
#include "src/inference/imageai/DepthToSpaceTail.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Protocol buffers cannot describe a message beyond 2 GiB; larger bytes are no model.
constexpr size_t kMaxModelBytes = size_t{1} << 31;
// The largest blocksize accepted. A block of 16 already packs 256 planes into each output channel,
// and the bound also keeps the products in PackedChannel small.
constexpr int kMaxBlock = 16;
// What the graph reader keeps of nodes, names and entries, counted in small records: far above any
// image model, and it keeps the reader's memory within about a hundred megabytes whatever the bytes
// (a two-byte empty node would otherwise cost some fifty times its size).
constexpr size_t kMaxGraphRecords = size_t{1} << 20;
// Charged for a node before its content is read; ParseNode then takes one more for each input,
// output, type, domain and attribute. Empty nodes alone therefore end at 2^20 / 4 = 262144 of
// them.
constexpr size_t kNodeRecords = 4;

// ONNX field numbers (onnx.proto).
namespace model_field {
constexpr uint32_t kGraph = 7, kOpsetImport = 8, kTrainingInfo = 20, kFunctions = 25;
}
namespace opset_field {
constexpr uint32_t kDomain = 1, kVersion = 2;
}
namespace function_field {
constexpr uint32_t kDomain = 10;
}
namespace graph_field {
constexpr uint32_t kNode = 1, kInitializer = 5, kInput = 11, kOutput = 12, kValueInfo = 13;
}
namespace node_field {
constexpr uint32_t kInput = 1, kOutput = 2, kOpType = 4, kAttribute = 5, kDomain = 7;
}
namespace attribute_field {
constexpr uint32_t kName = 1, kF = 2, kI = 3, kS = 4, kT = 5, kG = 6, kGraphs = 11, kType = 20,
                   kRefAttrName = 21;
}
namespace attribute_type {
constexpr uint64_t kFloat = 1, kInt = 2, kString = 3, kTensor = 4;
}
namespace tensor_field {
constexpr uint32_t kDims = 1, kDataType = 2, kSegment = 3, kFloatData = 4, kInt32Data = 5, kStringData = 6,
                   kInt64Data = 7, kName = 8, kRawData = 9, kDoubleData = 10, kUint64Data = 11,
                   kExternalData = 13, kDataLocation = 14;
}
constexpr uint64_t kFloatType = 1;  // TensorProto.DataType.FLOAT
namespace value_info_field {
constexpr uint32_t kName = 1, kType = 2;
}
namespace type_field {
// Numbers of three nested messages: kTensorType belongs to the type, kElemType and kShape to the
// tensor type inside it, and kDim to the shape inside that. This is why three of them can be 1.
constexpr uint32_t kTensorType = 1, kElemType = 1, kShape = 2, kDim = 1;
}

// Wire types 3 and 4 are the old groups. They have no name here, so they reach the default case of
// WireReader::Next and are refused.
enum WireType : int { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

// One field as WireReader::Next leaves it. Both views point into the reader's input. RewriteGraph
// and Find copy `whole`, so a field they do not know passes through unchanged, in its original
// encoding.
struct Field {
    uint32_t number = 0;
    int wire = 0;
    uint64_t value = 0;        // varint and fixed values
    std::string_view payload;  // contents of a length-delimited field
    std::string_view whole;    // the field as it stands in the input, key included
};

// Walks the fields of one message. Every length is checked against what is left; groups, invalid
// wire types, field number 0 and overlong varints end the walk as malformed.
class WireReader {
public:
    // Keeps a view only; the bytes must outlive the reader and the fields it gives.
    explicit WireReader(std::string_view bytes) : bytes_(bytes) {}

    // The next field; false at the end of the message or when it is malformed (then Failed()).
    bool Next(Field& field) {
        // A failure is final, so a loop over Next ends in the same way for a finished and for a
        // malformed message. The caller has to ask Failed() after the loop before it uses what it
        // gathered.
        if (failed_ || pos_ == bytes_.size()) return false;
        const size_t start = pos_;
        uint64_t key = 0;
        // The low three bits are the wire type and the rest is the field number: key 0x3A is 58,
        // so number 58 >> 3 = 7 and wire type 58 & 7 = 2, which is a model's graph field.
        if (!Varint(key) || key > 0xFFFFFFFFu || (key >> 3) == 0) return Fail();
        field.number = static_cast<uint32_t>(key >> 3);
        field.wire = static_cast<int>(key & 7);
        // Both are cleared because callers reuse one Field for a whole walk; the fixed-width case
        // below also ORs its bytes into `value`.
        field.value = 0;
        field.payload = {};
        switch (field.wire) {
            case kVarint:
                if (!Varint(field.value)) return Fail();
                break;
            case kFixed64:
            case kFixed32: {
                const size_t width = field.wire == kFixed64 ? 8 : 4;
                if (bytes_.size() - pos_ < width) return Fail();
                // Fixed values are little-endian in the format. Putting them together by shifts
                // gives the same number on a host of either byte order.
                for (size_t i = 0; i < width; ++i)
                    field.value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
                pos_ += width;
                break;
            }
            case kLengthDelimited: {
                uint64_t length = 0;
                // The length is compared with what is left instead of being added to pos_, since a
                // length near 2^64 would wrap the sum and pass. After this test it also fits
                // size_t.
                if (!Varint(length) || length > bytes_.size() - pos_) return Fail();
                field.payload = bytes_.substr(pos_, static_cast<size_t>(length));
                pos_ += static_cast<size_t>(length);
                break;
            }
            default:
                return Fail();
        }
        field.whole = bytes_.substr(start, pos_ - start);
        return true;
    }
    bool Failed() const { return failed_; }

private:
    // Reads seven bits a byte, lowest group first, until a byte without the top bit. For 0x96 0x01
    // this is 22 + (1 << 7) = 150. On failure pos_ may stand inside the number, which does no harm
    // because Next then fails for good.
    bool Varint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ == bytes_.size()) return false;
            const uint8_t byte = static_cast<uint8_t>(bytes_[pos_++]);
            // The tenth byte may only carry the top bit of 64.
            if (shift == 63 && byte > 1) return false;
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }
    // Returns false so that Next can record the failure and leave in one statement.
    bool Fail() {
        failed_ = true;
        return false;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// The counterpart of WireReader::Varint, in the shortest form: 300 gives 44 | 0x80 = 0xAC and then
// 300 >> 7 = 2, so the bytes 0xAC 0x02. Zero still writes one byte.
void PutVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Writes key, length and content. Empty bytes are a valid field of length 0, which RewriteGraph
// uses for a dimension without a size.
void PutBytes(std::string& out, uint32_t number, std::string_view bytes) {
    PutVarint(out, (static_cast<uint64_t>(number) << 3) | kLengthDelimited);
    PutVarint(out, bytes.size());
    out.append(bytes.data(), bytes.size());
}

// The wire type of a varint is 0, so the key is just the shifted number: field 1 has key 8.
void PutVarintField(std::string& out, uint32_t number, uint64_t value) {
    PutVarint(out, static_cast<uint64_t>(number) << 3);
    PutVarint(out, value);
}

// ONNX allows both spellings for its own operators, and a model may mix them between the import
// and the nodes.
bool IsDefaultDomain(std::string_view domain) {
    return domain.empty() || domain == "ai.onnx";
}

// The parts of an attribute that a tail can use. An empty optional means the field was not in the
// message, so a reader can insist on both the declared type and the matching value instead of
// taking a default of 0.
struct Attribute {
    std::string_view name;
    std::optional<uint64_t> type;
    std::optional<float> f;
    std::optional<int64_t> i;
    std::optional<std::string_view> s;
    std::optional<std::string_view> t;
};

// A node's names as views into the model's bytes. Inputs keep their positions, including empty
// names for optional inputs left out, because ReadClip tells the bounds apart by position.
struct Node {
    std::vector<std::string_view> inputs;
    std::vector<std::string_view> outputs;
    std::string_view opType;
    std::string_view domain;
    std::vector<std::string_view> attributes;  // AttributeProto payloads
    bool holdsGraph = false;                   // an attribute carries a subgraph (or a reference)
};

// A name with the whole message it came from, so that the message is read in depth only if the
// tail turns out to need it.
struct Named {
    std::string_view name;
    std::string_view payload;
};

// Nodes are in the order of their fields in the bytes. TailFinder drops nodes by this index and
// RewriteGraph counts the fields again, so each node field must have its entry here.
struct Graph {
    std::vector<Node> nodes;
    std::vector<Named> initializers;
    std::vector<std::string_view> inputs;
    std::vector<Named> outputs;
};

// A singular embedded message given twice would be merged by a protobuf parser; such bytes are
// refused rather than merged here in the same way.
bool SetOnce(std::optional<std::string_view>& slot, std::string_view payload) {
    if (slot) return false;
    slot = payload;
    return true;
}

// Takes the last value when a scalar field is repeated, as protobuf does, and gives nullopt for a
// known field of the wrong wire type. Lists and other fields are passed over; a caller that needs
// a single value then finds its optional empty.
std::optional<Attribute> ParseAttribute(std::string_view bytes) {
    Attribute attribute;
    WireReader reader(bytes);
    Field field;
    while (reader.Next(field)) {
        switch (field.number) {
            case attribute_field::kName:
                if (field.wire != kLengthDelimited) return std::nullopt;
                attribute.name = field.payload;
                break;
            case attribute_field::kType:
                if (field.wire != kVarint) return std::nullopt;
                attribute.type = field.value;
                break;
            case attribute_field::kF: {
                if (field.wire != kFixed32) return std::nullopt;
                const uint32_t bits = static_cast<uint32_t>(field.value);
                float value;
                // The wire carries the bit pattern of the float, so it is copied as bits; a
                // numeric conversion would change the value.
                std::memcpy(&value, &bits, sizeof value);
                attribute.f = value;
                break;
            }
            case attribute_field::kI:
                if (field.wire != kVarint) return std::nullopt;
                // Negative integers travel as 64-bit two's complement. A blocksize of -1 arrives
                // as 2^64 - 1, becomes -1 again here, and is refused by ReadDepthToSpace as less
                // than 2.
                attribute.i = static_cast<int64_t>(field.value);
                break;
            case attribute_field::kS:
                if (field.wire != kLengthDelimited) return std::nullopt;
                attribute.s = field.payload;
                break;
            case attribute_field::kT:
                if (field.wire != kLengthDelimited || !SetOnce(attribute.t, field.payload))
                    return std::nullopt;
                break;
            case attribute_field::kRefAttrName:
                // Only function bodies refer to their caller's attributes.
                return std::nullopt;
            default:
                break;
        }
    }
    if (reader.Failed()) return std::nullopt;
    return attribute;
}

// Whether an attribute carries a graph, whose nodes may read any value of the outer graph.
bool HoldsGraph(std::string_view bytes, bool& malformed) {
    WireReader reader(bytes);
    Field field;
    bool graph = false;
    // The loop does not stop at the first graph, so that `malformed` speaks for the whole
    // attribute.
    while (reader.Next(field)) {
        if (field.number == attribute_field::kG || field.number == attribute_field::kGraphs ||
            field.number == attribute_field::kRefAttrName)
            graph = true;
    }
    malformed = reader.Failed();
    return graph;
}

// `budget` is shared by all nodes of the graph and goes down here, so many modest nodes reach the
// limit just as one huge node does. The result is nullopt when it runs out or when the node is
// malformed.
std::optional<Node> ParseNode(std::string_view bytes, size_t& budget) {
    Node node;
    WireReader reader(bytes);
    Field field;
    while (reader.Next(field)) {
        switch (field.number) {
            case node_field::kInput:
            case node_field::kOutput:
            case node_field::kOpType:
            case node_field::kDomain:
            case node_field::kAttribute:
                if (field.wire != kLengthDelimited) return std::nullopt;
                break;
            default:
                // Continues the outer loop: the node's name, doc string and unknown fields are not
                // stored and cost nothing.
                continue;
        }
        // Charged before the push_back below, so the vectors cannot grow past the budget.
        if (budget == 0) return std::nullopt;
        --budget;
        switch (field.number) {
            case node_field::kInput:
                node.inputs.push_back(field.payload);
                break;
            case node_field::kOutput:
                node.outputs.push_back(field.payload);
                break;
            case node_field::kOpType:
                node.opType = field.payload;
                break;
            case node_field::kDomain:
                node.domain = field.payload;
                break;
            case node_field::kAttribute: {
                bool malformed = false;
                if (HoldsGraph(field.payload, malformed)) node.holdsGraph = true;
                if (malformed) return std::nullopt;
                node.attributes.push_back(field.payload);
                break;
            }
        }
    }
    if (reader.Failed()) return std::nullopt;
    return node;
}

// The name field (string) of a message whose name has the given field number.
std::optional<std::string_view> NameOf(std::string_view bytes, uint32_t number) {
    // An absent name gives an empty view, while nullopt is kept for a malformed message; callers
    // must tell the two apart. The walk goes on to the end, so the last name counts and the outer
    // fields of the message are checked as well.
    WireReader reader(bytes);
    Field field;
    std::string_view name;
    while (reader.Next(field)) {
        if (field.number != number) continue;
        if (field.wire != kLengthDelimited) return std::nullopt;
        name = field.payload;
    }
    if (reader.Failed()) return std::nullopt;
    return name;
}

// Stores nodes, initializers, inputs and outputs and checks the rest only as far as the split
// relies on it. One bad entry refuses the whole graph, since a use or writer missed here could
// make TailFinder cut something still needed.
std::optional<Graph> ParseGraph(std::string_view bytes) {
    Graph graph;
    WireReader reader(bytes);
    Field field;
    size_t budget = kMaxGraphRecords;
    while (reader.Next(field)) {
        if (field.number == graph_field::kNode || field.number == graph_field::kInitializer ||
            field.number == graph_field::kInput || field.number == graph_field::kOutput) {
            const size_t records = field.number == graph_field::kNode ? kNodeRecords : 1;
            if (budget < records) return std::nullopt;
            budget -= records;
        }
        switch (field.number) {
            case graph_field::kNode: {
                if (field.wire != kLengthDelimited) return std::nullopt;
                std::optional<Node> node = ParseNode(field.payload, budget);
                if (!node) return std::nullopt;
                graph.nodes.push_back(std::move(*node));
                break;
            }
            case graph_field::kInitializer:
            case graph_field::kInput:
            case graph_field::kOutput: {
                if (field.wire != kLengthDelimited) return std::nullopt;
                // The name is field 8 in a tensor but field 1 in a value description, so NameOf
                // has to be told which to look for.
                const uint32_t nameField =
                    field.number == graph_field::kInitializer ? tensor_field::kName : value_info_field::kName;
                std::optional<std::string_view> name = NameOf(field.payload, nameField);
                if (!name) return std::nullopt;
                if (field.number == graph_field::kInitializer)
                    graph.initializers.push_back({*name, field.payload});
                else if (field.number == graph_field::kInput)
                    graph.inputs.push_back(*name);
                else
                    graph.outputs.push_back({*name, field.payload});
                break;
            }
            case graph_field::kValueInfo:
                // These entries are not kept. Their names are only tested here, and RewriteGraph
                // reads them again to find those that belong to removed values.
                if (field.wire != kLengthDelimited || !NameOf(field.payload, value_info_field::kName))
                    return std::nullopt;
                break;
            default:
                break;
        }
    }
    if (reader.Failed()) return std::nullopt;
    return graph;
}

// The one float of a scalar float tensor held in the message itself (rank 0 or shape {1}).
std::optional<float> ScalarFloat(std::string_view bytes) {
    WireReader reader(bytes);
    Field field;
    size_t rank = 0;
    bool unitDims = true;
    std::optional<uint64_t> dataType;
    std::optional<std::string_view> raw;
    std::vector<uint32_t> floats;
    // Counts the dimensions and notes one that is not 1. Shape {1} gives rank 1 and passes; {1, 1}
    // fails on the rank, and {0} or {2} on the dimension.
    auto addDim = [&](uint64_t dim) {
        ++rank;
        if (dim != 1) unitDims = false;
    };
    while (reader.Next(field)) {
        switch (field.number) {
            case tensor_field::kDims:
                if (field.wire == kVarint) {
                    addDim(field.value);
                } else if (field.wire == kLengthDelimited) {
                    // Packed dimensions: varints back to back.
                    std::string_view rest = field.payload;
                    // Each round takes one varint off the front, with the same ten-byte limit as
                    // WireReader. A payload that ends inside a number is refused.
                    while (!rest.empty()) {
                        uint64_t dim = 0;
                        size_t used = 0;
                        bool ended = false;
                        for (int shift = 0; shift < 64 && used < rest.size(); shift += 7) {
                            const uint8_t byte = static_cast<uint8_t>(rest[used++]);
                            if (shift == 63 && byte > 1) return std::nullopt;
                            dim |= static_cast<uint64_t>(byte & 0x7F) << shift;
                            if ((byte & 0x80) == 0) {
                                ended = true;
                                break;
                            }
                        }
                        if (!ended) return std::nullopt;
                        addDim(dim);
                        rest.remove_prefix(used);
                    }
                } else {
                    return std::nullopt;
                }
                break;
            case tensor_field::kDataType:
                if (field.wire != kVarint) return std::nullopt;
                dataType = field.value;
                break;
            case tensor_field::kFloatData:
                // A repeated float may come as one fixed field per element or packed into one
                // payload. Both forms add to the same list, so elements spread over several fields
                // are counted together.
                if (field.wire == kFixed32) {
                    floats.push_back(static_cast<uint32_t>(field.value));
                } else if (field.wire == kLengthDelimited) {
                    if (field.payload.size() % 4 != 0) return std::nullopt;
                    for (size_t at = 0; at < field.payload.size(); at += 4) {
                        // Stops early, so a large float array is not copied just to learn that it
                        // is no scalar.
                        if (floats.size() > 1) return std::nullopt;
                        uint32_t bits = 0;
                        for (size_t i = 0; i < 4; ++i)
                            bits |= static_cast<uint32_t>(static_cast<uint8_t>(field.payload[at + i]))
                                    << (8 * i);
                        floats.push_back(bits);
                    }
                } else {
                    return std::nullopt;
                }
                if (floats.size() > 1) return std::nullopt;
                break;
            case tensor_field::kRawData:
                if (field.wire != kLengthDelimited) return std::nullopt;
                raw = field.payload;
                break;
            case tensor_field::kDataLocation:
                // Location 0 means the data is in the message itself. Any other value points to
                // outside data, which cannot be read from these bytes.
                if (field.wire != kVarint || field.value != 0) return std::nullopt;
                break;
            // Data of another type, in another place or in pieces: not a plain scalar float.
            case tensor_field::kSegment:
            case tensor_field::kInt32Data:
            case tensor_field::kStringData:
            case tensor_field::kInt64Data:
            case tensor_field::kDoubleData:
            case tensor_field::kUint64Data:
            case tensor_field::kExternalData:
                return std::nullopt;
            default:
                break;
        }
    }
    // A missing data type also fails here, because an empty optional compares unequal to any
    // value.
    if (reader.Failed() || dataType != kFloatType || rank > 1 || !unitDims) return std::nullopt;
    uint32_t bits = 0;
    if (raw) {
        // The value must come from one place: four raw bytes and no float entries, or else exactly
        // one float entry. Raw data is little-endian in ONNX, hence the shifts.
        if (raw->size() != 4 || !floats.empty()) return std::nullopt;
        for (size_t i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(static_cast<uint8_t>((*raw)[i])) << (8 * i);
    } else {
        if (floats.size() != 1) return std::nullopt;
        bits = floats[0];
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether a ValueInfoProto declares a float tensor (shape not looked at).
bool IsFloatTensor(std::string_view valueInfo) {
    // Goes down three levels, from the value to its type, to the tensor type, to the element type,
    // and walks each to its end, so malformed bytes at any of them give false.
    WireReader reader(valueInfo);
    Field field;
    std::optional<std::string_view> type;
    while (reader.Next(field)) {
        if (field.number != value_info_field::kType) continue;
        if (field.wire != kLengthDelimited || !SetOnce(type, field.payload)) return false;
    }
    if (reader.Failed() || !type) return false;
    std::optional<std::string_view> tensor;
    WireReader typeReader(*type);
    while (typeReader.Next(field)) {
        // Any other kind of value (sequence, map, optional, sparse tensor) is not ours.
        if (field.number != type_field::kTensorType) {
            // Numbers 4, 5, 8 and 9 are the sequence, map, sparse tensor and optional types. Other
            // fields, such as the denotation, do not change the kind of value and are skipped.
            if (field.number == 4 || field.number == 5 || field.number == 8 || field.number == 9)
                return false;
            continue;
        }
        if (field.wire != kLengthDelimited || !SetOnce(tensor, field.payload)) return false;
    }
    if (typeReader.Failed() || !tensor) return false;
    std::optional<uint64_t> elemType;
    WireReader tensorReader(*tensor);
    while (tensorReader.Next(field)) {
        if (field.number != type_field::kElemType) continue;
        if (field.wire != kVarint) return false;
        elemType = field.value;
    }
    return !tensorReader.Failed() && elemType == kFloatType;
}

// The version of the default operator set the model imports, 0 when it cannot be told.
int64_t DefaultOpset(std::string_view model, std::optional<std::string_view>& graph) {
    // Also hands back the graph's payload through `graph`. The two results are independent: a
    // version may come without a graph, and `graph` may be filled although 0 is returned, so Split
    // tests both.
    WireReader reader(model);
    Field field;
    std::optional<int64_t> version;
    while (reader.Next(field)) {
        if (field.number == model_field::kGraph) {
            if (field.wire != kLengthDelimited || !SetOnce(graph, field.payload)) return 0;
        } else if (field.number == model_field::kOpsetImport) {
            if (field.wire != kLengthDelimited) return 0;
            std::string_view domain;
            std::optional<uint64_t> entryVersion;
            WireReader entry(field.payload);
            Field item;
            while (entry.Next(item)) {
                if (item.number == opset_field::kDomain) {
                    if (item.wire != kLengthDelimited) return 0;
                    domain = item.payload;
                } else if (item.number == opset_field::kVersion) {
                    if (item.wire != kVarint) return 0;
                    entryVersion = item.value;
                }
            }
            if (entry.Failed()) return 0;
            // Operator sets of other domains may be imported freely. The nodes a split removes are
            // all required to be of the default domain, so only that version matters.
            if (!IsDefaultDomain(domain)) continue;
            // Two imports of the default set leave its version open.
            if (version || !entryVersion || *entryVersion > 1000) return 0;
            // The bound of 1000 above keeps this cast from turning a huge varint negative. A
            // declared version of 0 passes through and reads as unknown in Split.
            version = static_cast<int64_t>(*entryVersion);
        } else if (field.number == model_field::kTrainingInfo) {
            // Training graphs may read the main graph's initializers, some of which a split drops.
            return 0;
        } else if (field.number == model_field::kFunctions) {
            // A model-local function in the default domain could stand for one of the tail's operators.
            if (field.wire != kLengthDelimited) return 0;
            // A function without a domain field gives an empty name, which counts as the default
            // domain and refuses the model. Functions of other domains leave the tail's operators
            // alone.
            std::optional<std::string_view> domain = NameOf(field.payload, function_field::kDomain);
            if (!domain || IsDefaultDomain(*domain)) return 0;
        }
    }
    if (reader.Failed() || !version) return 0;
    return *version;
}

// What a protobuf parser checks of a message: the wire format of every field, and of every field
// whose type is a message (or packed numbers), recursively. The messages a split drops must pass it,
// so that a model the runtime would refuse as unreadable never loads because its damage was cut
// away with the tail. Stricter than protobuf where that is simpler: a known field with another
// wire type, groups, and nesting beyond kMaxNesting are refused.
enum class Kind {
    kValueInfo,
    kType,
    kTypeTensor,
    kTypeElement,
    kTypeMap,
    kShape,
    kDimension,
    kStrings,
    kNode,
    kAttribute,
    kTensor,
    kSegment,
    kSparseTensor,
};
// What ValidMessage asks of one field. kAny leaves it at the wire check of WireReader; the packed
// rules accept a single element as well as a packed run; kMessage goes down into the child.
enum class Rule {
    kAny,
    kBytes,
    kVarint,
    kFixed32,
    kPackedVarint,
    kPackedFixed32,
    kPackedFixed64,
    kMessage,
    kRefuse
};
// `child` has a meaning only together with kMessage; the other rules leave it at its default.
struct FieldRule {
    Rule rule;
    Kind child = Kind::kStrings;
};
// Types can hold types, such as a sequence of sequences, so the depth is set by the input. The
// limit bounds the recursion of ValidMessage; the removed message itself is depth 0.
constexpr int kMaxNesting = 16;

// Maps a field number, within one kind of message, to its rule. A number without an entry leaves
// the switch and ends as kAny, so fields from later ONNX versions do not refuse a model: in a
// node, 5 is an attribute to go into and 12 is let through.
FieldRule RuleOf(Kind kind, uint32_t number) {
    switch (kind) {
        case Kind::kValueInfo:  // name, type, doc_string, metadata_props
            if (number == 2) return {Rule::kMessage, Kind::kType};
            if (number == 4) return {Rule::kMessage, Kind::kStrings};
            if (number == 1 || number == 3) return {Rule::kBytes};
            break;
        case Kind::kType:  // tensor, sequence, map, denotation, opaque, sparse tensor, optional
            if (number == 1 || number == 8) return {Rule::kMessage, Kind::kTypeTensor};
            if (number == 4 || number == 9) return {Rule::kMessage, Kind::kTypeElement};
            if (number == 5) return {Rule::kMessage, Kind::kTypeMap};
            if (number == 7) return {Rule::kMessage, Kind::kStrings};
            if (number == 6) return {Rule::kBytes};
            break;
        case Kind::kTypeTensor:  // elem_type, shape
            if (number == 1) return {Rule::kVarint};
            if (number == 2) return {Rule::kMessage, Kind::kShape};
            break;
        case Kind::kTypeElement:  // elem_type of a sequence or an optional
            if (number == 1) return {Rule::kMessage, Kind::kType};
            break;
        case Kind::kTypeMap:  // key_type, value_type
            if (number == 1) return {Rule::kVarint};
            if (number == 2) return {Rule::kMessage, Kind::kType};
            break;
        case Kind::kShape:
            if (number == 1) return {Rule::kMessage, Kind::kDimension};
            break;
        case Kind::kDimension:  // dim_value, dim_param, denotation
            if (number == 1) return {Rule::kVarint};
            if (number == 2 || number == 3) return {Rule::kBytes};
            break;
        case Kind::kStrings:  // string-string entries, opaque types
            if (number == 1 || number == 2) return {Rule::kBytes};
            break;
        case Kind::kNode:  // input, output, name, op_type, doc_string, domain, overload; attribute; metadata
            if (number == 5) return {Rule::kMessage, Kind::kAttribute};
            if (number == 9) return {Rule::kMessage, Kind::kStrings};
            if ((number >= 1 && number <= 4) || (number >= 6 && number <= 8)) return {Rule::kBytes};
            break;
        case Kind::kAttribute:
            switch (number) {
                case 1:
                case 4:
                case 9:
                case 13:
                case 21:
                    return {Rule::kBytes};
                case 2:
                    return {Rule::kFixed32};
                case 3:
                case 20:
                    return {Rule::kVarint};
                case 5:
                case 10:
                    return {Rule::kMessage, Kind::kTensor};
                case 14:
                case 15:
                    return {Rule::kMessage, Kind::kType};
                case 22:
                case 23:
                    return {Rule::kMessage, Kind::kSparseTensor};
                case 7:
                    return {Rule::kPackedFixed32};
                case 8:
                    return {Rule::kPackedVarint};
                case 6:
                case 11:
                    return {Rule::kRefuse};  // graphs: never part of a tail
                default:
                    break;
            }
            break;
        case Kind::kTensor:
            // Dimensions and integer data are runs of varints; float data takes 4 bytes an element
            // and double data 8. That decides which length test a packed payload gets.
            switch (number) {
                case 1:
                case 5:
                case 7:
                case 11:
                    return {Rule::kPackedVarint};
                case 2:
                case 14:
                    return {Rule::kVarint};
                case 3:
                    return {Rule::kMessage, Kind::kSegment};
                case 4:
                    return {Rule::kPackedFixed32};
                case 10:
                    return {Rule::kPackedFixed64};
                case 6:
                case 8:
                case 9:
                case 12:
                    return {Rule::kBytes};
                case 13:
                case 16:
                    return {Rule::kMessage, Kind::kStrings};
                default:
                    break;
            }
            break;
        case Kind::kSegment:
            if (number == 1 || number == 2) return {Rule::kVarint};
            break;
        case Kind::kSparseTensor:  // values, indices, dims
            if (number == 1 || number == 2) return {Rule::kMessage, Kind::kTensor};
            if (number == 3) return {Rule::kPackedVarint};
            break;
    }
    return {Rule::kAny};
}

// Checks a run of varints without decoding it, by the limits of WireReader: at most ten bytes
// each, the tenth no more than 1. An empty run is valid, and one that ends inside a number is not.
bool PackedVarints(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        int length = 0;
        while (true) {
            if (at == bytes.size() || length == 10) return false;
            const uint8_t byte = static_cast<uint8_t>(bytes[at++]);
            ++length;
            if (length == 10 && byte > 1) return false;
            if ((byte & 0x80) == 0) break;
        }
    }
    return true;
}

// Checks a message and, through kMessage, what it holds. For a value description at depth 0, its
// type is at 1, the tensor type at 2, the shape at 3 and a dimension at 4, so ordinary messages
// stay far below the limit.
bool ValidMessage(std::string_view bytes, Kind kind, int depth) {
    if (depth > kMaxNesting) return false;
    WireReader reader(bytes);
    Field field;
    while (reader.Next(field)) {
        const FieldRule rule = RuleOf(kind, field.number);
        // True for each length-delimited field, so it also serves as the test for strings and
        // embedded messages below.
        const bool packed = field.wire == kLengthDelimited;
        switch (rule.rule) {
            case Rule::kAny:
                break;
            case Rule::kRefuse:
                return false;
            case Rule::kBytes:
                if (!packed) return false;
                break;
            case Rule::kVarint:
                if (field.wire != kVarint) return false;
                break;
            case Rule::kFixed32:
                if (field.wire != kFixed32) return false;
                break;
            case Rule::kPackedVarint:
                if (packed ? !PackedVarints(field.payload) : field.wire != kVarint) return false;
                break;
            case Rule::kPackedFixed32:
                // A packed payload has to be a whole number of elements; 6 bytes cannot be a run
                // of 4-byte floats.
                if (packed ? field.payload.size() % 4 != 0 : field.wire != kFixed32) return false;
                break;
            case Rule::kPackedFixed64:
                if (packed ? field.payload.size() % 8 != 0 : field.wire != kFixed64) return false;
                break;
            case Rule::kMessage:
                if (!packed || !ValidMessage(field.payload, rule.child, depth + 1)) return false;
                break;
        }
    }
    return !reader.Failed();
}

// Matches the tail in one graph and builds the shorter model. An object serves one call of Find:
// the counts and the dropped sets fill up as it goes and are not cleared. It keeps a reference to
// the graph, and its keys are views into the model's bytes, so both must outlive it.
class TailFinder {
public:
    TailFinder(const Graph& graph, int64_t opset) : graph_(graph), opset_(opset) {}

    std::optional<DepthToSpaceTail> Find(std::string_view graphBytes, std::string_view modelBytes);

private:
    bool IndexNames();
    bool ReadDepthToSpace(const Node& node, DepthToSpaceTail& tail) const;
    bool ReadClip(const Node& node, DepthToSpaceTail& tail);
    std::optional<float> Bound(std::string_view name, const Node& clip);
    // Counts input positions, not nodes: a node that reads a value twice counts as 2. Being a
    // graph output is not counted as a use.
    int Uses(std::string_view name) const {
        const auto found = uses_.find(name);
        return found == uses_.end() ? 0 : found->second;
    }
    // The one node that writes `name`, or -1.
    int Producer(std::string_view name) const {
        const auto found = producers_.find(name);
        return found == producers_.end() || found->second.second != 1 ? -1 : found->second.first;
    }
    // A declared name may get its value from the caller or from an initializer, so a value between
    // the tail's nodes must not be one.
    bool Declared(std::string_view name) const { return declared_.count(name) != 0; }
    std::optional<std::string> RewriteGraph(std::string_view graphBytes, std::string_view x) const;

    const Graph& graph_;
    int64_t opset_;
    std::unordered_map<std::string_view, int> uses_;
    std::unordered_map<std::string_view, std::pair<int, int>> producers_;  // node, number of writers
    std::unordered_set<std::string_view> declared_;                        // graph inputs and initializers
    // Kept as a count so that Bound can refuse a name that has two initializers, where it would be
    // unclear which value holds.
    std::unordered_map<std::string_view, int> initializerCount_;
    std::unordered_set<int> droppedNodes_;
    std::unordered_set<std::string_view> droppedInitializers_;
    // Values whose descriptions go away with the tail. RewriteGraph looks only at value_info
    // entries with this set.
    std::unordered_set<std::string_view> droppedValues_;
};

// Fills the maps that Uses, Producer and Declared read, so it must run before them; until then
// they would report that nothing is used or written. False means the uses cannot be counted from
// the inputs alone.
bool TailFinder::IndexNames() {
    for (size_t n = 0; n < graph_.nodes.size(); ++n) {
        const Node& node = graph_.nodes[n];
        // A subgraph may read any value of this graph without naming it among the node's inputs.
        if (node.holdsGraph) return false;
        for (std::string_view input : node.inputs)
            if (!input.empty()) ++uses_[input];
        for (std::string_view output : node.outputs) {
            if (output.empty()) continue;
            auto& entry = producers_[output];
            // With several writers this holds the last one, which is why Producer and Bound look
            // at the count before they trust the index.
            entry.first = static_cast<int>(n);
            ++entry.second;
        }
    }
    for (std::string_view input : graph_.inputs) declared_.insert(input);
    for (const Named& initializer : graph_.initializers) {
        declared_.insert(initializer.name);
        ++initializerCount_[initializer.name];
    }
    return true;
}

// Fills the block and the order. An attribute it does not know refuses the node, as it might
// change the result in a way Unpack does not follow. The mode came with operator set 11, so before
// that it counts as unknown too.
bool TailFinder::ReadDepthToSpace(const Node& node, DepthToSpaceTail& tail) const {
    if (node.inputs.size() != 1 || node.outputs.size() != 1) return false;
    std::optional<int64_t> block;
    std::optional<std::string_view> mode;
    for (std::string_view bytes : node.attributes) {
        std::optional<Attribute> attribute = ParseAttribute(bytes);
        if (!attribute) return false;
        if (attribute->name == "blocksize") {
            // Refuses a second blocksize, and one whose declared type is missing or is not an
            // integer, even if the value field is there.
            if (block || attribute->type != attribute_type::kInt || !attribute->i) return false;
            block = attribute->i;
        } else if (attribute->name == "mode" && opset_ >= 11) {
            if (mode || attribute->type != attribute_type::kString || !attribute->s) return false;
            mode = attribute->s;
        } else {
            return false;
        }
    }
    if (!block || *block < 2 || *block > kMaxBlock) return false;
    tail.block = static_cast<int>(*block);
    // Without a mode ONNX uses DCR, where the depth index varies slowest across the packed
    // channels; PackedChannel shows both orders.
    if (!mode || *mode == "DCR") {
        tail.columnRowDepth = false;
    } else if (*mode == "CRD") {
        tail.columnRowDepth = true;
    } else {
        return false;
    }
    return true;
}

// A bound input of the Clip: a scalar float from a Constant node or an initializer (never from a
// graph input, which the caller could change).
std::optional<float> TailFinder::Bound(std::string_view name, const Node& clip) {
    if (std::find(graph_.inputs.begin(), graph_.inputs.end(), name) != graph_.inputs.end())
        return std::nullopt;
    // One value may be both bounds. For Clip(y, c, c) both counts are 2, so c belongs to the Clip
    // alone and can go with it; a further reader elsewhere makes Uses(c) 3, and c stays in the
    // model.
    const int clipUses = static_cast<int>(std::count(clip.inputs.begin(), clip.inputs.end(), name));
    const bool onlyClip = Uses(name) == clipUses;
    const auto producer = producers_.find(name);
    if (producer != producers_.end()) {
        // Two writers, or a writer and an initializer of the same name, leave the value open.
        if (producer->second.second != 1 || initializerCount_.count(name)) return std::nullopt;
        const Node& node = graph_.nodes[producer->second.first];
        if (node.opType != "Constant" || !IsDefaultDomain(node.domain) || !node.inputs.empty() ||
            node.outputs.size() != 1 || node.attributes.size() != 1)
            return std::nullopt;
        std::optional<Attribute> attribute = ParseAttribute(node.attributes[0]);
        if (!attribute) return std::nullopt;
        std::optional<float> value;
        // The two ways a Constant can hold one float: a scalar tensor, or a plain float from
        // operator set 12 on. The others leave `value` empty and refuse the tail.
        if (attribute->name == "value" && attribute->type == attribute_type::kTensor && attribute->t)
            value = ScalarFloat(*attribute->t);
        else if (attribute->name == "value_float" && opset_ >= 12 &&
                 attribute->type == attribute_type::kFloat && attribute->f)
            value = attribute->f;
        if (!value) return std::nullopt;
        // Only a Constant that nothing else reads is dropped. It cannot be the graph's output
        // either, since Find has made sure that no node reads the output.
        if (onlyClip) {
            droppedNodes_.insert(producer->second.first);
            droppedValues_.insert(name);
        }
        return value;
    }
    const auto count = initializerCount_.find(name);
    if (count == initializerCount_.end() || count->second != 1) return std::nullopt;
    // The count above is 1, so the first match is the only one, and its value is returned even if
    // it is empty.
    for (const Named& initializer : graph_.initializers) {
        if (initializer.name != name) continue;
        std::optional<float> value = ScalarFloat(initializer.payload);
        // An initializer nothing reads any more would only earn a warning from the runtime.
        if (value && onlyClip) {
            droppedInitializers_.insert(name);
            droppedValues_.insert(name);
        }
        return value;
    }
    return std::nullopt;
}

// Reads the bounds into `tail` and marks what supplied them for removal. Input 0 is the data.
// Operator sets 6 to 10 give the bounds as attributes, later ones as inputs 1 and 2.
bool TailFinder::ReadClip(const Node& node, DepthToSpaceTail& tail) {
    if (node.outputs.size() != 1 || node.inputs.empty() || node.inputs.size() > 3) return false;
    // The runtime's Clip without a bound clamps to the float range, so +-infinity become finite.
    tail.low = std::numeric_limits<float>::lowest();
    tail.high = std::numeric_limits<float>::max();
    if (opset_ < 6) return false;
    if (opset_ < 11) {
        // Bounds as attributes.
        if (node.inputs.size() != 1) return false;
        bool seenMin = false, seenMax = false;
        for (std::string_view bytes : node.attributes) {
            std::optional<Attribute> attribute = ParseAttribute(bytes);
            if (!attribute || attribute->type != attribute_type::kFloat || !attribute->f) return false;
            if (attribute->name == "min" && !seenMin) {
                seenMin = true;
                tail.low = *attribute->f;
            } else if (attribute->name == "max" && !seenMax) {
                seenMax = true;
                tail.high = *attribute->f;
            } else {
                return false;
            }
        }
        // The runtime refuses this form's crossed (or NaN) bounds when it loads the model.
        return tail.low <= tail.high;
    }
    if (!node.attributes.empty()) return false;
    for (size_t i = 1; i < node.inputs.size(); ++i) {
        // An empty name is an optional input left out, so the bound keeps its default: Clip(y, "",
        // hi) has no lower limit but that of the float range.
        if (node.inputs[i].empty()) continue;
        std::optional<float> value = Bound(node.inputs[i], node);
        if (!value) return false;
        (i == 1 ? tail.low : tail.high) = *value;
    }
    // Crossed bounds are accepted in this form. The minimum is applied last, so each number
    // becomes the upper bound: with low 2 and high 1, 5 gives min(max(5, 2), 1) = 1.
    return true;
}

// Follows the values back from the output: z from the Clip, y from the DepthToSpace, x from the
// rest of the model; without a Clip, z comes straight from the DepthToSpace. Each link must have
// one writer and no reader outside the tail, or removing it would take a value from another node.
std::optional<DepthToSpaceTail> TailFinder::Find(std::string_view graphBytes, std::string_view modelBytes) {
    // IndexNames stands last, after the cheap tests, yet before everything that asks for a use or
    // a writer.
    if (graph_.outputs.size() != 1 || !IsFloatTensor(graph_.outputs[0].payload) || !IndexNames())
        return std::nullopt;
    const std::string_view z = graph_.outputs[0].name;
    const int last = Producer(z);
    // If another node read z, it would lose its input when the tail goes.
    if (z.empty() || last < 0 || Uses(z) != 0 || Declared(z)) return std::nullopt;
    const Node* clip = nullptr;
    const Node* depthToSpace = &graph_.nodes[last];
    int depthToSpaceIndex = last;
    if (depthToSpace->opType == "Clip" && IsDefaultDomain(depthToSpace->domain)) {
        clip = depthToSpace;
        const std::string_view y = clip->inputs.empty() ? std::string_view() : clip->inputs[0];
        depthToSpaceIndex = y.empty() ? -1 : Producer(y);
        // The DepthToSpace result feeds the Clip and nothing else.
        if (depthToSpaceIndex < 0 || Uses(y) != 1 || Declared(y)) return std::nullopt;
        depthToSpace = &graph_.nodes[depthToSpaceIndex];
    }
    if (depthToSpace->opType != "DepthToSpace" || !IsDefaultDomain(depthToSpace->domain)) return std::nullopt;

    DepthToSpaceTail tail;
    if (!ReadDepthToSpace(*depthToSpace, tail)) return std::nullopt;
    const std::string_view x = depthToSpace->inputs[0];
    const int source = x.empty() ? -1 : Producer(x);
    // X must be written by a node of the rest of the model and read by the DepthToSpace alone.
    if (source < 0 || source == last || source == depthToSpaceIndex || Uses(x) != 1 || Declared(x))
        return std::nullopt;
    // Comes after the tests of the structure because it already adds to the dropped sets. If it
    // fails, the half-filled sets are given up with the finder.
    if (clip && !ReadClip(*clip, tail)) return std::nullopt;

    // Without a Clip both indices are the same node and the set holds it once. The Constants of
    // the bounds are in the set already.
    droppedNodes_.insert(depthToSpaceIndex);
    droppedNodes_.insert(last);
    // x itself stays, but as the graph's output with the description RewriteGraph writes for it,
    // so its old value_info entry has to go.
    droppedValues_.insert(x);
    droppedValues_.insert(depthToSpace->outputs[0]);
    droppedValues_.insert(z);

    const std::optional<std::string> graph = RewriteGraph(graphBytes, x);
    if (!graph) return std::nullopt;
    WireReader reader(modelBytes);
    Field field;
    // Puts the new graph in the place of the old one and copies the other fields in their order,
    // so operator set imports and metadata stay as they were. DefaultOpset has refused models with
    // two graph fields, so it is written once.
    while (reader.Next(field)) {
        if (field.number == model_field::kGraph)
            PutBytes(tail.model, model_field::kGraph, *graph);
        else
            tail.model.append(field.whole.data(), field.whole.size());
    }
    if (reader.Failed()) return std::nullopt;
    return tail;
}

std::optional<std::string> TailFinder::RewriteGraph(std::string_view graphBytes, std::string_view x) const {
    // The new output: X as a float tensor of rank 4 (all DepthToSpace takes) with open dimensions;
    // the onnx checker wants a shape on every graph output.
    std::string shape;
    // Each dimension is an empty message, the two bytes 0x0A 0x00, so the shape takes 8 bytes and
    // says only that the rank is 4.
    for (int axis = 0; axis < 4; ++axis) PutBytes(shape, type_field::kDim, {});
    std::string tensorType;
    PutVarintField(tensorType, type_field::kElemType, kFloatType);
    PutBytes(tensorType, type_field::kShape, shape);
    std::string type;
    PutBytes(type, type_field::kTensorType, tensorType);
    std::string output;
    PutBytes(output, value_info_field::kName, x);
    PutBytes(output, value_info_field::kType, type);

    std::string graph;
    graph.reserve(graphBytes.size() + output.size());
    WireReader reader(graphBytes);
    Field field;
    // Counts node fields in the order in which ParseGraph stored them, so it is the index that
    // droppedNodes_ uses.
    int node = 0;
    while (reader.Next(field)) {
        bool keep = true;
        Kind kind = Kind::kNode;
        switch (field.number) {
            case graph_field::kNode:
                // The count must go up for a kept node as well, or all later indices would shift
                // and the wrong nodes would be dropped.
                keep = droppedNodes_.count(node++) == 0;
                break;
            case graph_field::kInitializer:
                if (const auto name = NameOf(field.payload, tensor_field::kName)) {
                    keep = droppedInitializers_.count(*name) == 0;
                } else {
                    return std::nullopt;  // the graph reader accepted no such entry
                }
                kind = Kind::kTensor;
                break;
            case graph_field::kOutput:
                // Find has required exactly one output, so this happens once.
                PutBytes(graph, graph_field::kOutput, output);
                keep = false;
                kind = Kind::kValueInfo;
                break;
            case graph_field::kValueInfo:
                if (const auto name = NameOf(field.payload, value_info_field::kName)) {
                    keep = droppedValues_.count(*name) == 0;
                } else {
                    return std::nullopt;
                }
                kind = Kind::kValueInfo;
                break;
            default:
                break;
        }
        // Kept fields need no deeper check here, as the runtime still gets to read them. Only what
        // is left out goes on to the tests below.
        if (keep) {
            graph.append(field.whole.data(), field.whole.size());
            continue;
        }
        if (!ValidMessage(field.payload, kind, 0)) return std::nullopt;
        // Every value the split removes is a float tensor; a declaration of another type would make
        // the runtime refuse the whole model, and must not vanish with the tail.
        if (field.number == graph_field::kValueInfo && !IsFloatTensor(field.payload)) return std::nullopt;
    }
    if (reader.Failed()) return std::nullopt;
    return graph;
}

}  // namespace

// Gives nullopt alike for a model without such a tail and for bytes that cannot be read, so a
// caller cannot tell from it whether the model is valid. The graph and all views live only for
// this call; the tail returned has its own copy of the model.
std::optional<DepthToSpaceTail> DepthToSpaceTail::Split(const void* data, size_t size) {
    if (data == nullptr || size == 0 || size >= kMaxModelBytes) return std::nullopt;
    const std::string_view model(static_cast<const char*>(data), size);
    std::optional<std::string_view> graphBytes;
    const int64_t opset = DefaultOpset(model, graphBytes);
    if (opset < 1 || !graphBytes) return std::nullopt;
    std::optional<Graph> graph = ParseGraph(*graphBytes);
    if (!graph) return std::nullopt;
    return TailFinder(*graph, opset).Find(*graphBytes, model);
}

// The packed plane that holds a channel's pixel at (dy, dx) within its block. With block 2 and 3
// channels, channel 1 at dy 1, dx 0 is plane 1 * 4 + 2 + 0 = 6 in column-row-depth order and (2 +
// 0) * 3 + 1 = 7 otherwise. The arguments must be below channels and block, which keeps the result
// below channels * block * block.
int DepthToSpaceTail::PackedChannel(int channel, int dy, int dx, int channels) const {
    if (columnRowDepth) return channel * block * block + dy * block + dx;
    return (dy * block + dx) * channels + channel;
}

// The Clip for a single value, with the same order of arguments as the loop in Unpack, so both
// agree on crossed bounds and on NaN.
float DepthToSpaceTail::Clamp(float value) const {
    return std::min(std::max(value, low), high);
}

// Reads channels * block * block planes of width x height and writes `channels` planes enlarged by
// the block both ways. For 3 channels, block 2 and 4 x 5 input, that is 12 planes of 20 values
// into 3 of 80, 240 on each side. The caller provides both buffers at that size, and they must not
// overlap, since values are not read in the order they are written. Null or non-positive arguments
// leave the output untouched.
void DepthToSpaceTail::Unpack(const float* packed, int channels, int width, int height, float* output) const {
    if (packed == nullptr || output == nullptr || channels <= 0 || width <= 0 || height <= 0 || block < 1)
        return;
    const size_t b = static_cast<size_t>(block);
    const size_t w = static_cast<size_t>(width);
    const size_t plane = w * static_cast<size_t>(height);
    const size_t outWidth = w * b;
    const size_t rowsPerChannel = static_cast<size_t>(height) * b;
    // Numbers the output rows of all channels in one run, so that the work divides evenly whatever
    // the number of channels. The type is signed because older OpenMP versions accept only a
    // signed loop index.
    const long long rows = static_cast<long long>(static_cast<size_t>(channels) * rowsPerChannel);
    // Local copies: a write through the float pointer could change the members as far as the
    // compiler knows, which would force it to read them again for each pixel.
    const float lowBound = low, highBound = high;
    // Fills one output row. With height 5 and block 2 a channel has 10 rows, so r = 13 is channel
    // 1, output row 3, which comes from input row 1 at dy 1. Each call writes only its own row, so
    // the calls can run in any order or at the same time.
    auto unpackRow = [&](long long r) {
        const size_t row = static_cast<size_t>(r);
        const int channel = static_cast<int>(row / rowsPerChannel);
        const size_t outY = row % rowsPerChannel;
        const size_t y = outY / b;
        const int dy = static_cast<int>(outY % b);
        float* out = output + row * outWidth;
        // Takes one packed plane at a time, so the inner loop reads a single input row from start
        // to end and writes every b-th output value.
        for (size_t dx = 0; dx < b; ++dx) {
            const float* in =
                packed +
                static_cast<size_t>(PackedChannel(channel, dy, static_cast<int>(dx), channels)) * plane +
                y * w;
            for (size_t x = 0; x < w; ++x) {
                // std::max then std::min, in this order of arguments, keep a NaN as the runtime does.
                out[x * b + dx] = std::min(std::max(in[x], lowBound), highBound);
            }
        }
    };
    // Small tiles stay on the calling thread: a parallel region costs more than it saves there.
    if (static_cast<size_t>(rows) * outWidth < (size_t{1} << 16)) {
        // Reached below 65536 output values: 3 channels of 128 x 128 are 49152 and stay here,
        // while 256 x 256 are 196608 and go to the parallel loop.
        for (long long r = 0; r < rows; ++r) unpackRow(r);
        return;
    }
#pragma omp parallel for schedule(static)
    for (long long r = 0; r < rows; ++r) unpackRow(r);
}
