#pragma once
// Sets a syncing flag for the length of one mirrored call and restores it afterwards, so a position
// curve and its time map never echo an edit back to each other.

class SyncScope {
public:
    explicit SyncScope(bool& flag) : flag(flag), previous(flag) { flag = true; }
    ~SyncScope() { flag = previous; }
    SyncScope(const SyncScope&) = delete;
    SyncScope& operator=(const SyncScope&) = delete;

private:
    bool& flag;
    bool previous;
};
