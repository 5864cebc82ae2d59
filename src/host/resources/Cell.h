#pragma once
// A node of the resource tree behind the image list (a folder or an imported image): title, path,
// uuid, owner, ordered children and the visible and exists flags, each under a mutex of its own, so
// the GUI, loader and export threads may use one cell at once. Always owned by a shared pointer.
// Lock order: within a cell the title mutex comes before the others; across cells a cell's children
// mutex comes before its child's members. Title, visible and exists events are sent while the
// changed member's mutex is held, so a listener must not change that member of that cell.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/foundation/utils/Serialization.h"

class BvException;
class EventManagerSender;

class Cell : public SerializationBase, public std::enable_shared_from_this<Cell> {
public:
    using CellPtr = std::shared_ptr<Cell>;
    using Comparison = std::function<bool(const CellPtr& a, const CellPtr& b)>;

    // An empty uuid gives a new GUID text.
    explicit Cell(const std::string& uuid);
    // Title and clones of the children (without owner); a new uuid, an empty path, both flags true
    // and new senders.
    Cell(const Cell& source);
    Cell& operator=(const Cell&) = delete;
    ~Cell() override;

    // {"type", "title", "uuid", "cells"}; "cells" only with at least one child written.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Reads "title" and "uuid" (both required strings), then appends a node per element of "cells".
    // A failing element goes to ThrowError; elements appended before it stay.
    bool Unserialize(const rapidjson::Value& value) override;

    virtual CellPtr Clone(CellPtr& out) = 0;
    virtual std::string GetType() const = 0;
    virtual void SetPath(const std::string& path);
    // With notify, sends a CellEventParams whether or not the title changed.
    virtual void SetTitle(const std::string& title, bool notify);
    virtual void SetUuid(const std::string& uuid);
    // A changed value with notify sends a VisibleEventParams; the same value does nothing.
    virtual void SetVisible(bool visible, bool notify);
    // Takes this cell out of its owner's list and inserts it into `owner` at `index`.
    virtual void ChangeOwner(CellPtr owner, uint64_t index);
    virtual void Append(CellPtr child);
    // An index at or past the count appends and receives the old count.
    virtual void Insert(CellPtr child, uint64_t& index);
    // A stranger is logged as a warning, not an error.
    virtual void Remove(CellPtr child);
    // Drops every child; the former children keep their owner reference.
    virtual void Clear();
    virtual void MoveToFront(CellPtr child);
    virtual void MoveToBack(CellPtr child);
    virtual void MoveUp(CellPtr child);
    virtual void MoveDown(CellPtr child);
    // Moves the child to `index` of the list without it (past the end: to the end).
    virtual void AdjustOrder(CellPtr child, uint64_t index);
    virtual void Exchange(uint64_t index1, uint64_t index2);
    virtual void ExchangeCells(CellPtr a, CellPtr b);
    // Sorts the children with a copy of the comparison (a strict comes-before test).
    virtual void Sort(Comparison comparison);
    // Makes the node for a child of the given type into `out` and returns it (empty: no node).
    virtual CellPtr CreateCell(const std::string& type, CellPtr& out) = 0;
    // The error hook of Unserialize: the base rethrows the error as a plain BvException.
    virtual bool ThrowError(CellPtr child, const BvException& error);

    // -1 when absent; a null child throws.
    int64_t Find(const CellPtr& child);
    uint64_t GetCount();
    // Empty when the index is not below the count.
    CellPtr At(uint64_t index);
    std::vector<CellPtr> GetCells();
    // Calls `function` for each child in order under the children mutex, until it returns false.
    void ForEach(const std::function<bool(const CellPtr&)>& function);
    CellPtr GetOwner();
    // The position in the owner's list; -1 without an owner or when the owner does not list it.
    int64_t GetIndex();
    std::string GetTitle();
    std::string GetPath();
    std::string GetUuid();
    bool IsVisible();
    bool Exists();
    // A changed value with notify sends an ExitsEventParams.
    void SetExists(bool exists, bool notify);

    // Where listeners of the three events register.
    std::shared_ptr<EventManagerSender> GetTitleSender() const { return titleSender; }
    std::shared_ptr<EventManagerSender> GetVisibleSender() const { return visibleSender; }
    std::shared_ptr<EventManagerSender> GetExistsSender() const { return existsSender; }

protected:
    // The position of `child` in the list; the caller holds the children mutex.
    int64_t IndexOf(const CellPtr& child) const;

private:
    std::mutex titleMutex;
    std::string title;
    std::mutex pathMutex;
    std::string path;
    std::mutex childrenMutex;
    std::vector<CellPtr> children;
    std::mutex ownerMutex;
    std::weak_ptr<Cell> owner;
    std::mutex uuidMutex;
    std::string uuid;
    std::mutex visibleMutex;
    bool visible = true;
    std::mutex existsMutex;
    bool exists = true;
    std::shared_ptr<EventManagerSender> titleSender;
    std::shared_ptr<EventManagerSender> visibleSender;
    std::shared_ptr<EventManagerSender> existsSender;
};
