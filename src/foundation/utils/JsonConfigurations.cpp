/*
 * Keeps the settings as one JSON object in memory, reads and writes it as a file, and addresses
 * values by key paths such as "ui/size". Load or Unserialize has to supply the document first;
 * until then setters answer false and getters return their default. Setters run through SetValue
 * and EnsurePath and then notify listeners, while a getter that finds nothing stores its default
 * through EnsurePath silently. The public operations take the mutex, which is not recursive, so
 * the helpers FindValue, EnsurePath, the vector form of Contains and the two Locked methods expect
 * it to be held already.
 */
#include "src/foundation/utils/JsonConfigurations.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "src/foundation/utils/FileException.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Borrows the characters of `name`, so the result is only for a lookup while `name` lives. Names
// that go into the document are made with CopyString.
rapidjson::Value NameRef(const std::string& name) {
    return rapidjson::Value(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
}

// The text is copied into the allocator, because the names and values passed in are usually gone
// long before the document is.
rapidjson::Value CopyString(const std::string& text, rapidjson::Document::AllocatorType& allocator) {
    return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// Same JSON kind: both numbers (whatever their storage), strings, arrays, nulls, or both booleans.
bool SameKind(const rapidjson::Value& a, const rapidjson::Value& b) {
    // rapidjson has separate types for true and false, so GetType alone would refuse to change a
    // stored true to false.
    if (a.IsBool() && b.IsBool()) return true;
    return a.GetType() == b.GetType();
}

// Moves a settings file that could not be read out of the way, so that the next save cannot
// overwrite the user's settings before anybody has looked at them.
void KeepAside(const std::string& filePath) {
    std::error_code ec;
    // A missing path, a folder or a failed query leaves nothing to keep, so the function ends
    // without a message.
    if (!std::filesystem::is_regular_file(filePath, ec)) return;
    const std::string aside = filePath + ".bad";
    try {
        // An earlier ".bad" file is replaced, so only the latest unreadable file is kept.
        FileOperations::Move(filePath, aside, true);
        LOG_WARN("kept the unreadable settings file as %s", aside.c_str());
    } catch (const std::exception& e) {
        LOG_WARN("could not keep %s aside : %s", filePath.c_str(), e.what());
    }
}

// The file a save replaces: symbolic links are followed to the file they name, so a config.json
// kept elsewhere through a link stays a link. A link that names a missing file gets that file.
std::string FollowLinks(const std::string& filePath) {
    std::string native;
    if (!FileOperations::ToNativePath(filePath, native)) return filePath;
    std::filesystem::path current(native);
    // The limit ends a circle of links such as a to b to a, which then fails with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec)) return current.string();
        const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec)
            throw FileOperations::FileException(filePath, ec.value(), BV_ORIGIN("CJsonConfigurations::Save"));
        // A relative target counts from the folder of the link, not from the working directory:
        // /etc/app/config.json naming ../shared/c.json gives /etc/app/../shared/c.json.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    throw FileOperations::FileException(filePath, ELOOP, BV_ORIGIN("CJsonConfigurations::Save"));
}

}  // namespace

std::shared_ptr<CJsonConfigurations> CJsonConfigurations::Create() {
    return std::make_shared<CJsonConfigurations>();
}

CJsonConfigurations::CJsonConfigurations() = default;

CJsonConfigurations::~CJsonConfigurations() = default;

// One empty name at the end is dropped, so "ui/size/" addresses the same value as "ui/size". An
// empty list is refused by every lookup and write that receives it.
std::vector<std::string> CJsonConfigurations::SplitKeyPath(const std::string& key) {
    std::vector<std::string> names;
    SplitString(key, "/", names);
    if (!names.empty() && names.back().empty()) names.pop_back();
    return names;
}

// Always answers true: a missing or unreadable file leads to an empty store, not to a failure.
// Listeners are not notified of the replaced contents.
bool CJsonConfigurations::Load(const std::string& filePath) {
    std::lock_guard<std::mutex> lock(mutex);
    path = filePath;
    // Dropped before the file is looked for; otherwise the settings of the previous path would
    // survive when the new file does not exist, and be saved there.
    document.reset();
    if (FileOperations::Exists(filePath)) {
        try {
            ReadFileLocked(filePath);
        } catch (const std::exception& e) {
            LOG_WARN("loading %s failed : %s", filePath.c_str(), e.what());
            KeepAside(filePath);
            document.reset();
        }
    }
    if (!document) {
        document = std::make_unique<rapidjson::Document>();
        document->SetObject();
    }
    return true;
}

bool CJsonConfigurations::Save() {
    std::lock_guard<std::mutex> lock(mutex);
    // A store filled only by Unserialize has no path yet and cannot be saved.
    if (!document || path.empty()) return false;
    try {
        const std::string text = JsonToString(*document);
        // No valid JSON text is empty: the document holds something JSON cannot express.
        if (text.empty()) {
            throw SerializationException("value cannot be written as JSON",
                                         BV_ORIGIN("CJsonConfigurations::Save"));
        }
        // The links are resolved inside the try block, so a broken chain of links is logged and
        // answered with false like a failed write.
        FileOperations::WriteFileAtomically(FollowLinks(path), text.data(), text.size());
    } catch (const std::exception& e) {
        LOG_WARN("failed to %s : %s", path.c_str(), e.what());
        return false;
    }
    return true;
}

void CJsonConfigurations::ReadFileLocked(const std::string& filePath) {
    FileOperations::File file;
    file.Open(filePath, "rb");
    const std::unique_ptr<char[]> bytes = file.ReadAll();
    file.Close();
    // An empty file also arrives here, since ReadAll gives null for it; Load then treats it as
    // unreadable and moves it aside.
    if (!bytes) throw SerializationException("Invalid json file", BV_ORIGIN("CJsonConfigurations::Load"));
    rapidjson::Document parsed;
    if (!ParseJson(bytes.get(), parsed)) {
        throw SerializationException("Invalid json file", BV_ORIGIN("CJsonConfigurations::Load"));
    }
    ReplaceDocumentLocked(parsed);
}

void CJsonConfigurations::ReplaceDocumentLocked(const rapidjson::Value& value) {
    // Every lookup and write starts at an object; another root is no settings file.
    if (!value.IsObject()) {
        throw SerializationException("the settings root is not an object",
                                     BV_ORIGIN("CJsonConfigurations::Unserialize"));
    }
    // The new document gets its own allocator and a deep copy, so nothing in it depends on the
    // caller's value. The old document is released only after the copy is complete, and a refused
    // root leaves it in place.
    auto fresh = std::make_unique<rapidjson::Document>();
    fresh->CopyFrom(value, fresh->GetAllocator());
    document = std::move(fresh);
}

rapidjson::Value CJsonConfigurations::Serialize(rapidjson::Document& target) {
    std::lock_guard<std::mutex> lock(mutex);
    // Without a document the result is an empty object, not null. The copy uses the target's
    // allocator, so later changes to the store do not reach it.
    rapidjson::Value copy(rapidjson::kObjectType);
    if (document) copy.CopyFrom(*document, target.GetAllocator());
    return copy;
}

bool CJsonConfigurations::Unserialize(const rapidjson::Value& value) {
    std::lock_guard<std::mutex> lock(mutex);
    ReplaceDocumentLocked(value);
    return true;
}

// Null has three causes: a name is missing, the path runs through something that is not an object,
// or it ends at an object. The pointer leads into the document and holds only under the lock and
// until the next write, since adding a member can move its neighbours.
const rapidjson::Value* CJsonConfigurations::FindValue(const std::vector<std::string>& names) const {
    if (!document || names.empty()) return nullptr;
    const rapidjson::Value* current = document.get();
    for (size_t i = 0; i < names.size(); ++i) {
        if (!current->IsObject()) return nullptr;
        const auto member = current->FindMember(NameRef(names[i]));
        if (member == current->MemberEnd()) return nullptr;
        current = &member->value;
    }
    return current->IsObject() ? nullptr : current;
}

// Stores `value` at the path, creating missing objects on the way, and consumes it on success. It
// never turns an object into a plain value, or the reverse, nor changes the kind of an existing
// value. `changed` is written only on success, so the caller has to initialise it.
bool CJsonConfigurations::EnsurePath(const std::vector<std::string>& names, rapidjson::Value& value,
                                     bool* changed) {
    if (!document || names.empty()) return false;
    auto& allocator = document->GetAllocator();
    rapidjson::Value* current = document.get();
    for (size_t i = 0; i < names.size(); ++i) {
        // `current` is an object at each pass: the root by Load and ReplaceDocumentLocked, deeper
        // levels by the check at the end of the loop.
        const auto member = current->FindMember(NameRef(names[i]));
        if (member == current->MemberEnd()) {
            // Build the missing objects from the innermost outwards, then hang them in.
            rapidjson::Value built(std::move(value));
            // For "ui/window/width" = 800 with only "ui" present, i is 1: the loop wraps the value
            // once into {"width": 800}, and the result is added to "ui" as "window".
            for (size_t j = names.size() - 1; j > i; --j) {
                rapidjson::Value holder(rapidjson::kObjectType);
                holder.AddMember(CopyString(names[j], allocator), built, allocator);
                built = std::move(holder);
            }
            current->AddMember(CopyString(names[i], allocator), built, allocator);
            if (changed) *changed = true;
            return true;
        }
        rapidjson::Value& found = member->value;
        if (i + 1 == names.size()) {
            if (found.IsObject() || !SameKind(found, value)) return false;
            // Compared before the move, which leaves `value` null. rapidjson compares an integer
            // with a double by numeric value, so 5 over 5.0 is stored but does not count as a
            // change.
            if (changed) *changed = found != value;
            found = std::move(value);
            return true;
        }
        if (!found.IsObject()) return false;
        current = &found;
    }
    return false;
}

bool CJsonConfigurations::SetValue(const std::string& key,
                                   const std::function<rapidjson::Value(rapidjson::Document&)>& make) {
    bool changed = false;
    bool stored = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!document) return false;
        // `make` runs under the lock because it may allocate from the document; it must not call
        // back into the store.
        rapidjson::Value value = make(*document);
        stored = EnsurePath(SplitKeyPath(key), value, &changed);
    }
    // Outside the lock: a listener may read the store.
    if (stored && changed) NotifyChanged(key);
    return stored;
}

bool CJsonConfigurations::SetInt(const std::string& key, int32_t value) {
    return SetValue(key, [value](rapidjson::Document&) { return rapidjson::Value(value); });
}

bool CJsonConfigurations::SetString(const std::string& key, const std::string& value) {
    return SetValue(key, [&value](rapidjson::Document& d) { return CopyString(value, d.GetAllocator()); });
}

bool CJsonConfigurations::SetStringList(const std::string& key, const std::vector<std::string>& values) {
    return SetValue(key, [&values](rapidjson::Document& d) {
        // Text and array share the document's allocator, so EnsurePath can move the finished array
        // in without another copy.
        rapidjson::Value array(rapidjson::kArrayType);
        for (const std::string& text : values)
            array.PushBack(CopyString(text, d.GetAllocator()), d.GetAllocator());
        return array;
    });
}

bool CJsonConfigurations::SetDouble(const std::string& key, double value) {
    // JSON has no text for them: one stored would make every later save fail.
    if (!std::isfinite(value)) return false;
    return SetValue(key, [value](rapidjson::Document&) { return rapidjson::Value(value); });
}

bool CJsonConfigurations::SetBool(const std::string& key, bool value) {
    return SetValue(key, [value](rapidjson::Document&) { return rapidjson::Value(value); });
}

int32_t CJsonConfigurations::GetInt(const std::string& key, int32_t defaultValue) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<std::string> names = SplitKeyPath(key);
    const rapidjson::Value* found = FindValue(names);
    if (found && found->IsInt()) return found->GetInt();
    // A missing key receives the default here, so the next Save writes it out. No listener is
    // told, as the caller's view of the setting stays the same.
    rapidjson::Value value(defaultValue);
    EnsurePath(names, value);
    return defaultValue;
}

std::string CJsonConfigurations::GetString(const std::string& key, const std::string& defaultValue) {
    std::lock_guard<std::mutex> lock(mutex);
    // Checked here because the default is copied with the document's allocator below; GetInt needs
    // no such check, since FindValue and EnsurePath make their own.
    if (!document) return defaultValue;
    const std::vector<std::string> names = SplitKeyPath(key);
    const rapidjson::Value* found = FindValue(names);
    if (found && found->IsString()) return std::string(found->GetString(), found->GetStringLength());
    rapidjson::Value value = CopyString(defaultValue, document->GetAllocator());
    // A value of another kind, or an object, is refused by EnsurePath and stays as it is; the
    // caller still gets the default.
    EnsurePath(names, value);
    return defaultValue;
}

bool CJsonConfigurations::GetStringList(const std::string& key, std::vector<std::string>& values) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!document) return false;
    const std::vector<std::string> names = SplitKeyPath(key);
    if (const rapidjson::Value* found = FindValue(names)) {
        if (!found->IsArray() || found->Empty()) return false;
        // All elements are checked before the first is handed out, so a mixed array leaves
        // `values` untouched.
        for (const rapidjson::Value& element : found->GetArray()) {
            if (!element.IsString()) return false;
        }
        for (const rapidjson::Value& element : found->GetArray()) {
            values.emplace_back(element.GetString(), element.GetStringLength());
        }
        return true;
    }
    // With nothing stored, the caller's `values` serve as the default and are written to the
    // store; an empty list is not worth storing and answers false.
    if (values.empty()) return false;
    rapidjson::Value array(rapidjson::kArrayType);
    for (const std::string& text : values)
        array.PushBack(CopyString(text, document->GetAllocator()), document->GetAllocator());
    return EnsurePath(names, array);
}

double CJsonConfigurations::GetDouble(const std::string& key, double defaultValue) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<std::string> names = SplitKeyPath(key);
    const rapidjson::Value* found = FindValue(names);
    if (found && found->IsDouble()) return found->GetDouble();
    // Returned but not stored, for the reason given in SetDouble.
    if (!std::isfinite(defaultValue)) return defaultValue;
    rapidjson::Value value(defaultValue);
    EnsurePath(names, value);
    return defaultValue;
}

bool CJsonConfigurations::GetBool(const std::string& key, bool defaultValue) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<std::string> names = SplitKeyPath(key);
    const rapidjson::Value* found = FindValue(names);
    if (found && found->IsBool()) return found->GetBool();
    rapidjson::Value value(defaultValue);
    EnsurePath(names, value);
    return defaultValue;
}

bool CJsonConfigurations::Remove(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Without a document the answer is true, while a missing member in an existing document
        // answers false. Listeners hear only of a real removal.
        if (!document) return true;
        const auto member = document->FindMember(NameRef(key));
        if (member == document->MemberEnd()) return false;
        // The root's last member takes the removed one's place.
        document->RemoveMember(member);
    }
    NotifyChanged(key);
    return true;
}

// Reports what is stored without writing a default, unlike the getters.
CConfigurations::Stored CJsonConfigurations::Peek(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    Stored stored;
    const std::vector<std::string> names = SplitKeyPath(key);
    // Needed before FindValue, whose null cannot tell an absent key from an object. An absent key
    // returns the untouched `stored`, an object the kind Other.
    if (!Contains(names)) return stored;
    const rapidjson::Value* found = FindValue(names);
    stored.kind = Stored::Kind::Other;
    if (!found) return stored;  // an object
    if (found->IsBool()) {
        stored.kind = Stored::Kind::Bool;
        stored.boolean = found->GetBool();
    } else if (found->IsInt()) {
        stored.kind = Stored::Kind::Int;
        stored.number = found->GetInt();
    } else if (found->IsNumber()) {
        stored.kind = Stored::Kind::Number;
        stored.number = found->GetDouble();
    } else if (found->IsString()) {
        stored.kind = Stored::Kind::String;
        stored.text.assign(found->GetString(), found->GetStringLength());
    } else if (found->IsArray()) {
        for (const rapidjson::Value& element : found->GetArray()) {
            if (!element.IsString()) {
                // One element that is no string makes the whole array Other, so the texts gathered
                // so far are dropped. An empty array passes the loop and becomes an empty
                // StringList, though GetStringList answers false for it.
                stored.list.clear();
                return stored;
            }
            stored.list.emplace_back(element.GetString(), element.GetStringLength());
        }
        stored.kind = Stored::Kind::StringList;
    }
    return stored;
}

bool CJsonConfigurations::Contains(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    return Contains(SplitKeyPath(key));
}

// Unlike FindValue it also counts a path that ends at an object. Callers that hold the lock, such
// as Peek, must use this form, because the one taking a key locks again.
bool CJsonConfigurations::Contains(const std::vector<std::string>& names) const {
    if (!document || names.empty()) return false;
    const rapidjson::Value* current = document.get();
    for (const std::string& name : names) {
        if (!current->IsObject()) return false;
        const auto member = current->FindMember(NameRef(name));
        if (member == current->MemberEnd()) return false;
        current = &member->value;
    }
    return true;
}
