/*
 * Keeps one node of a tree: children are held by shared pointers and the link back to the parent
 * is weak, so the two do not keep each other alive. Append goes through ChangeOwner, which takes
 * the cell out of its present list with Remove and puts it into the new one with Insert; those two
 * update list and owner together. Reordering touches the child list alone. Serialize and
 * Unserialize recurse through the tree as JSON, with derived classes supplying type names and new
 * nodes. The mutexes are not recursive, so a method must release one before calling another method
 * that locks it.
 */
#include "src/host/resources/Cell.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "src/host/resources/CellEventParams.h"
#include "src/host/resources/CellException.h"
#include "src/host/resources/ExitsEventParams.h"
#include "src/host/resources/VisibleEventParams.h"
#include "src/foundation/utils/EventManagerSender.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

constexpr const char* kSource = "Cell";

// The line number is the caller's, so the error points at the failed check. Callers rely on this
// never returning: RequiredString reads the member straight after its check.
[[noreturn]] void Fail(const std::string& message, const char* function, int line) {
    throw CellException(message, function, kSource, line);
}

// Types kept out of the base JSON form.
bool IsPrecutTrack(const std::string& type) {
    // Serialize tests only children against this, so such a child is left out with its whole
    // subtree, while a precut track serialized directly is still written.
    return type == "Precut Audio Track" || type == "Precut Video Track";
}

// The string member `key` of an object, or a CellException naming the key.
std::string RequiredString(const rapidjson::Value& value, const char* key) {
    const auto member = value.FindMember(key);
    if (member == value.MemberEnd()) {
        Fail(FormatString("the \"%s\" member is missing", key), "Cell::Unserialize", __LINE__);
    }
    if (!member->value.IsString()) {
        Fail(FormatString("the \"%s\" member is not a string", key), "Cell::Unserialize", __LINE__);
    }
    // Built from pointer and length, so a text with an embedded zero character is kept whole.
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

}  // namespace

Cell::Cell(const std::string& uuidText)
    : uuid(uuidText.empty() ? CreateGuidString() : uuidText),
      titleSender(std::make_shared<EventManagerSender>()),
      visibleSender(std::make_shared<EventManagerSender>()),
      existsSender(std::make_shared<EventManagerSender>()) {}

Cell::Cell(const Cell& source)
    : SerializationBase(),
      std::enable_shared_from_this<Cell>(),
      uuid(CreateGuidString()),
      titleSender(std::make_shared<EventManagerSender>()),
      visibleSender(std::make_shared<EventManagerSender>()),
      existsSender(std::make_shared<EventManagerSender>()) {
    // The mutexes are not mutable members, so locking those of a const source needs the cast.
    Cell& from = const_cast<Cell&>(source);
    {
        std::lock_guard<std::mutex> guard(from.titleMutex);
        title = from.title;
    }
    std::lock_guard<std::mutex> guard(from.childrenMutex);
    children.reserve(from.children.size());
    for (const CellPtr& child : from.children) {
        CellPtr clone;
        // Runs under the source's children mutex, so Clone must not call back into the source's
        // child list. Clones go straight into the vector because Insert needs shared_from_this,
        // which does not work inside a constructor.
        child->Clone(clone);
        if (clone) children.push_back(std::move(clone));
    }
}

Cell::~Cell() = default;

rapidjson::Value Cell::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    // All three stay locked until the subtree is written, so title, list and uuid belong to one
    // moment. Nested calls lock from parent to child.
    std::lock_guard<std::mutex> titleGuard(titleMutex);
    std::lock_guard<std::mutex> childrenGuard(childrenMutex);
    std::lock_guard<std::mutex> uuidGuard(uuidMutex);

    rapidjson::Value object(rapidjson::kObjectType);
    const std::string type = GetType();
    // Passing the allocator copies the text into the document's memory; the type string is a local
    // and would otherwise dangle. The returned value must not outlive the document.
    object.AddMember("type",
                     rapidjson::Value(type.c_str(), static_cast<rapidjson::SizeType>(type.size()), allocator),
                     allocator);
    object.AddMember(
        "title", rapidjson::Value(title.c_str(), static_cast<rapidjson::SizeType>(title.size()), allocator),
        allocator);
    object.AddMember("uuid",
                     rapidjson::Value(uuid.c_str(), static_cast<rapidjson::SizeType>(uuid.size()), allocator),
                     allocator);
    rapidjson::Value cells(rapidjson::kArrayType);
    for (const CellPtr& child : children) {
        if (IsPrecutTrack(child->GetType())) continue;
        cells.PushBack(child->Serialize(document), allocator);
    }
    if (!cells.Empty()) object.AddMember("cells", cells, allocator);
    return object;
}

// The cell's own "type" is not read here, since the parent used it to pick the node. Children
// already present stay, and new ones follow them. CreateCell and ThrowError run with the title,
// owner and uuid mutexes held, so overrides must not call GetTitle, GetOwner or GetUuid on this
// cell.
bool Cell::Unserialize(const rapidjson::Value& value) {
    std::lock_guard<std::mutex> titleGuard(titleMutex);
    std::lock_guard<std::mutex> ownerGuard(ownerMutex);
    std::lock_guard<std::mutex> uuidGuard(uuidMutex);

    if (!value.IsObject()) Fail("the cell is not a JSON object", "Cell::Unserialize", __LINE__);
    // Both are read before either is stored, so a refused object changes nothing.
    std::string newTitle = RequiredString(value, "title");
    std::string newUuid = RequiredString(value, "uuid");
    title = std::move(newTitle);
    uuid = std::move(newUuid);

    const auto cells = value.FindMember("cells");
    if (cells == value.MemberEnd()) return true;
    if (!cells->value.IsArray()) Fail("the \"cells\" member is not an array", "Cell::Unserialize", __LINE__);
    for (const rapidjson::Value& element : cells->value.GetArray()) {
        CellPtr child;
        try {
            if (!element.IsObject()) Fail("a child is not a JSON object", "Cell::Unserialize", __LINE__);
            const std::string type = RequiredString(element, "type");
            CreateCell(type, child);
            if (!child)
                Fail(FormatString("no node for the type \"%s\"", type.c_str()), "Cell::Unserialize",
                     __LINE__);
            // Filled before it is attached, so a child that fails here never enters the list. With
            // elements A, B and C where B is bad, the base ThrowError leaves A attached and C
            // unread; an override that returns lets the loop go on to C.
            child->Unserialize(element);
            Append(child);
        } catch (const BvException& error) {
            // The child is still empty when the failure came before CreateCell made a node.
            ThrowError(child, error);
        }
    }
    return true;
}

void Cell::SetPath(const std::string& text) {
    std::lock_guard<std::mutex> guard(pathMutex);
    path = text;
}

void Cell::SetTitle(const std::string& text, bool notify) {
    std::lock_guard<std::mutex> guard(titleMutex);
    title = text;
    // Sent under the title mutex, so a listener run on this thread must not even call GetTitle on
    // this cell. shared_from_this needs a cell already owned by a shared pointer.
    if (notify) titleSender->Send(std::make_shared<CellEventParams>(shared_from_this()));
}

void Cell::SetUuid(const std::string& text) {
    std::lock_guard<std::mutex> guard(uuidMutex);
    uuid = text;
}

void Cell::SetVisible(bool value, bool notify) {
    std::lock_guard<std::mutex> guard(visibleMutex);
    if (visible == value) return;
    visible = value;
    if (notify) visibleSender->Send(std::make_shared<VisibleEventParams>(shared_from_this(), value));
}

void Cell::SetExists(bool value, bool notify) {
    std::lock_guard<std::mutex> guard(existsMutex);
    if (exists == value) return;
    exists = value;
    if (notify) existsSender->Send(std::make_shared<ExitsEventParams>(shared_from_this(), value));
}

void Cell::ChangeOwner(CellPtr newOwner, uint64_t index) {
    if (!newOwner) Fail("owner cannot be null", "Cell::ChangeOwner", __LINE__);
    CellPtr self = shared_from_this();
    // Refused before the cell leaves its current list, so nothing changes.
    if (newOwner == self) Fail("invalid object", "Cell::ChangeOwner", __LINE__);
    // The owner mutex is released before the two lists are touched, so no two children mutexes
    // are ever held at once.
    if (CellPtr current = GetOwner()) current->Remove(self);
    // Within the same owner the index counts the list after the removal. Insert may correct the
    // index, but only in this by-value copy, so the caller does not see it.
    newOwner->Insert(self, index);
}

void Cell::Append(CellPtr child) {
    if (!child) Fail("invalid object", "Cell::Append", __LINE__);
    bool present = false;
    {
        std::lock_guard<std::mutex> guard(childrenMutex);
        // Checked before ChangeOwner, which would otherwise take the child out and add it again at
        // the end instead of refusing it. The mutex is released first because Remove and Insert
        // lock it themselves.
        present = IndexOf(child) >= 0;
    }
    if (present) Fail(FormatString("%s has been added", child->GetTitle().c_str()), "Cell::Append", __LINE__);
    // The largest index is past any count, so Insert takes its appending branch.
    child->ChangeOwner(shared_from_this(), std::numeric_limits<uint64_t>::max());
}

void Cell::Insert(CellPtr child, uint64_t& index) {
    if (!child) Fail("invalid object", "Cell::Insert", __LINE__);
    CellPtr self = shared_from_this();
    // A cell inside itself would make every walk of the tree endless.
    if (child == self) Fail("invalid object", "Cell::Insert", __LINE__);
    std::lock_guard<std::mutex> guard(childrenMutex);
    if (IndexOf(child) >= 0)
        Fail(FormatString("%s has been added", child->GetTitle().c_str()), "Cell::Insert", __LINE__);
    if (index < children.size()) {
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), child);
    } else {
        // With three children and index 9, the child lands at position 3 and the caller's index
        // becomes 3.
        index = children.size();
        children.push_back(child);
    }
    // Still under the children mutex, so list and owner change as one step. A former owner's list
    // is not touched here; ChangeOwner clears that first.
    std::lock_guard<std::mutex> ownerGuard(child->ownerMutex);
    child->owner = self;
}

void Cell::Remove(CellPtr child) {
    if (!child) Fail("invalid object", "Cell::Remove", __LINE__);
    {
        std::lock_guard<std::mutex> guard(childrenMutex);
        const int64_t position = IndexOf(child);
        if (position >= 0) {
            // The by-value parameter keeps the child alive after its list entry is gone, so its
            // owner can still be reset.
            children.erase(children.begin() + position);
            std::lock_guard<std::mutex> ownerGuard(child->ownerMutex);
            child->owner.reset();
            return;
        }
    }
    // Composed after the children mutex is released: this cell's title mutex comes first.
    LOG_WARN("%s does not exist in %s", child->GetTitle().c_str(), GetTitle().c_str());
}

void Cell::Clear() {
    std::vector<CellPtr> released;
    {
        std::lock_guard<std::mutex> guard(childrenMutex);
        // Owners are not reset, so while this cell lives a former child still finds it through
        // GetOwner, but its GetIndex gives -1.
        released.swap(children);
    }
    // The children die here, outside the mutex, in case one of them is the last link to a cell
    // whose destruction comes back to this one.
}

void Cell::MoveToFront(CellPtr child) {
    AdjustOrder(std::move(child), 0);
}

void Cell::MoveToBack(CellPtr child) {
    // On an empty list count - 1 wraps round to a huge value, but AdjustOrder throws for an empty
    // list before using the index.
    uint64_t count = GetCount();
    AdjustOrder(std::move(child), count - 1);
}

void Cell::MoveUp(CellPtr child) {
    const int64_t position = Find(child);
    // A child that is first (0) or absent (-1) is left alone; a null one makes Find throw.
    if (position >= 1) Exchange(static_cast<uint64_t>(position), static_cast<uint64_t>(position - 1));
}

void Cell::MoveDown(CellPtr child) {
    const int64_t position = Find(child);
    if (position < 0) return;
    const uint64_t count = GetCount();
    if (static_cast<uint64_t>(position) + 1 < count) {
        Exchange(static_cast<uint64_t>(position), static_cast<uint64_t>(position + 1));
    }
}

void Cell::AdjustOrder(CellPtr child, uint64_t index) {
    if (!child) Fail("invalid object", "Cell::AdjustOrder", __LINE__);
    {
        std::lock_guard<std::mutex> guard(childrenMutex);
        if (children.empty()) Fail("unable to complete operation", "Cell::AdjustOrder", __LINE__);
        const int64_t position = IndexOf(child);
        if (position >= 0) {
            if (static_cast<uint64_t>(position) == index) return;
            // The erase comes first, so the index refers to the shortened list: moving A to 2 in A
            // B C D gives B C D, then B C A D. Clamping to the shortened size turns a larger index
            // into an append.
            children.erase(children.begin() + position);
            const uint64_t target = std::min<uint64_t>(index, children.size());
            children.insert(children.begin() + static_cast<std::ptrdiff_t>(target), child);
            return;
        }
    }
    // Composed after the children mutex is released, as in Remove.
    Fail(FormatString("%s does not exist in %s", child->GetTitle().c_str(), GetTitle().c_str()),
         "Cell::AdjustOrder", __LINE__);
}

void Cell::Exchange(uint64_t index1, uint64_t index2) {
    std::lock_guard<std::mutex> guard(childrenMutex);
    const uint64_t count = children.size();
    if (index1 >= count) {
        Fail(FormatString("invalid index1 %ld/%ld", static_cast<long>(index1), static_cast<long>(count)),
             "Cell::Exchange", __LINE__);
    }
    if (index2 >= count) {
        Fail(FormatString("invalid index1 %ld/%ld", static_cast<long>(index2), static_cast<long>(count)),
             "Cell::Exchange", __LINE__);
    }
    if (index1 != index2) std::swap(children[index1], children[index2]);
}

void Cell::ExchangeCells(CellPtr a, CellPtr b) {
    // An absent cell gives -1, which becomes a huge unsigned index that Exchange refuses, so
    // nothing is swapped.
    const int64_t second = Find(b);
    const int64_t first = Find(a);
    Exchange(static_cast<uint64_t>(first), static_cast<uint64_t>(second));
}

void Cell::Sort(Comparison comparison) {
    if (!comparison) return;
    // The comparison runs under this mutex: it may read the children's titles but must not call
    // this cell's own list methods.
    std::lock_guard<std::mutex> guard(childrenMutex);
    // A merge sort never reads outside the list, even when the comparison is not a strict weak
    // order (std::sort may).
    std::stable_sort(children.begin(), children.end(), comparison);
}

bool Cell::ThrowError(CellPtr /*child*/, const BvException& error) {
    // Copying into the base type drops the derived class, so handlers further up must catch
    // BvException. In a nested read each enclosing Unserialize catches it again and calls its own
    // hook.
    throw BvException(error);
}

int64_t Cell::Find(const CellPtr& child) {
    if (!child) Fail("invalid object", "Cell::Find", __LINE__);
    std::lock_guard<std::mutex> guard(childrenMutex);
    return IndexOf(child);
}

int64_t Cell::IndexOf(const CellPtr& child) const {
    // Compares pointers, not uuids or titles, so a clone is never taken for its source.
    const auto found = std::find(children.begin(), children.end(), child);
    return found == children.end() ? -1 : static_cast<int64_t>(found - children.begin());
}

uint64_t Cell::GetCount() {
    std::lock_guard<std::mutex> guard(childrenMutex);
    return children.size();
}

Cell::CellPtr Cell::At(uint64_t index) {
    std::lock_guard<std::mutex> guard(childrenMutex);
    // The list may shrink between GetCount and this call, so a loop over indices must be ready for
    // an empty pointer.
    return index < children.size() ? children[index] : CellPtr();
}

std::vector<Cell::CellPtr> Cell::GetCells() {
    std::lock_guard<std::mutex> guard(childrenMutex);
    // Returns a copy, so the caller can walk it without the lock and change the tree meanwhile.
    return children;
}

void Cell::ForEach(const std::function<bool(const CellPtr&)>& function) {
    if (!function) return;
    // Held during every call, so the function must not use this cell's list methods; GetCells
    // suits walks that do.
    std::lock_guard<std::mutex> guard(childrenMutex);
    for (const CellPtr& child : children) {
        if (!function(child)) break;
    }
}

Cell::CellPtr Cell::GetOwner() {
    std::lock_guard<std::mutex> guard(ownerMutex);
    // Empty when no owner was set or the owner has been destroyed; otherwise the result keeps the
    // owner alive while the caller holds it.
    return owner.lock();
}

int64_t Cell::GetIndex() {
    CellPtr current = GetOwner();
    if (!current) return -1;
    // The owner mutex is already released here, so the position is a snapshot that another thread
    // may outdate.
    return current->Find(shared_from_this());
}

std::string Cell::GetTitle() {
    std::lock_guard<std::mutex> guard(titleMutex);
    return title;
}

std::string Cell::GetPath() {
    std::lock_guard<std::mutex> guard(pathMutex);
    return path;
}

std::string Cell::GetUuid() {
    std::lock_guard<std::mutex> guard(uuidMutex);
    return uuid;
}

bool Cell::IsVisible() {
    std::lock_guard<std::mutex> guard(visibleMutex);
    return visible;
}

bool Cell::Exists() {
    std::lock_guard<std::mutex> guard(existsMutex);
    return exists;
}
