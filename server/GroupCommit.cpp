/*
 * One thread drains a shared queue in submission order: Submit appends under the mutex and wakes
 * Run, which takes a batch, commits it unlocked and passes the same result to each write's
 * callback. The destructor joins only after Run has emptied the queue.
 */
#include "server/GroupCommit.h"

#include <future>

// The bound is at least 1: with 0, Run would take empty batches forever and the queue would never
// shrink.
GroupCommitQueue::GroupCommitQueue(CommitBatch commit, std::size_t maxBatch)
    : commit_(std::move(commit)), maxBatch_(std::max<std::size_t>(1, maxBatch)), thread_([this] { Run(); }) {}

GroupCommitQueue::~GroupCommitQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so Run cannot miss it between testing its condition and going to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void GroupCommitQueue::Submit(PlayerWrite write, PlayerStore::WriteDone done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(write), std::move(done)});
    }
    wake_.notify_one();
}

// Must not be called from a done callback: the committing thread would wait for itself.
void GroupCommitQueue::SubmitAndWait(PlayerWrite write) {
    std::promise<void> committed;
    auto future = committed.get_future();
    Submit(std::move(write), [&committed](std::exception_ptr failure) {
        if (failure) committed.set_exception(failure);
        else committed.set_value();
    });
    future.get();
}

void GroupCommitQueue::Run() {
    std::vector<PendingWrite> batch;
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left
        // With a bound of 100, 250 queued writes go out as 100, 100 and 50.
        if (queue_.size() <= maxBatch_) {
            batch.swap(queue_);
        } else {
            batch.assign(std::make_move_iterator(queue_.begin()),
                         std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(maxBatch_)));
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(maxBatch_));
        }
        lock.unlock();
        std::exception_ptr failure;
        try {
            commit_(batch);
        } catch (...) {
            failure = std::current_exception();
        }
        for (PendingWrite& pending : batch) {
            try {
                pending.done(failure);
            } catch (...) {
                // an acknowledgement that throws must not stop the others
            }
        }
        batch.clear();
        lock.lock();
    }
}
