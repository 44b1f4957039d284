// Group commit for the stores: writes queue up while a transaction runs and the next transaction
// takes all of them (up to a bound), so a busy server commits many writes per transaction; each write
// is acknowledged only after the transaction holding it has committed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/PlayerBoards.h"
#include "server/PlayerStore.h"

struct PendingWrite {
    PlayerWrite write;
    PlayerStore::WriteDone done;
};

class GroupCommitQueue {
public:
    // Commits one batch in one transaction; throws when it failed (the whole batch then fails).
    using CommitBatch = std::function<void(const std::vector<PendingWrite>& batch)>;

    GroupCommitQueue(CommitBatch commit, std::size_t maxBatch);
    // Commits what is queued, then ends the thread.
    ~GroupCommitQueue();
    GroupCommitQueue(const GroupCommitQueue&) = delete;
    GroupCommitQueue& operator=(const GroupCommitQueue&) = delete;

    // `done` runs on the committing thread after the commit (or the failure).
    void Submit(PlayerWrite write, PlayerStore::WriteDone done);
    // Submits and waits; rethrows the failure.
    void SubmitAndWait(PlayerWrite write);

private:
    void Run();

    CommitBatch commit_;
    const std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<PendingWrite> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
