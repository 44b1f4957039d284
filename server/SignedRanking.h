// The signed leaderboard answer ("data=<json>&check=<MD5(json + key)>", the bytes WriteResponse gives
// for RankingDataResponse::ToJson) built without serialising and hashing the shared lists for every
// request: the JSON of both lists and the digest state after the first list are made once per lists
// object, and each answer adds only the player's own places and the rest of the digest.
//
// Answer() also keeps each player's own part of the answer (their places and values, and the digest)
// with the store's change count it was made at (PlayerStore::RankingGeneration): while the count stays
// the same the kept part is used as it is, without asking the store; when it has grown, the store is
// asked again and the digest is reused only if the lists and the player's own values are unchanged.
// The answers are always those of the store's current state. At most `maxKept` players are kept
// (a full shard of the table is emptied); players the store does not know share one entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/PlayerStore.h"

// An answer as pieces to be sent one after the other, kept alive by `hold` (no copy of the shared parts).
struct SignedPieces {
    std::shared_ptr<const void> hold;
    std::vector<std::string_view> pieces;
    // The store's change count these pieces stay current at (0: they are not to be reused).
    std::uint64_t generation = 0;
    std::string Join() const;
};

class SignedRankingWriter {
public:
    explicit SignedRankingWriter(std::string key, std::size_t maxKept = 1 << 17);
    ~SignedRankingWriter();
    SignedRankingWriter(const SignedRankingWriter&) = delete;
    SignedRankingWriter& operator=(const SignedRankingWriter&) = delete;

    // The signed answer of `view`.
    std::string Write(const RankingView& view);

    // The signed answer for `userId` while the store's change count is `generation` (read before
    // calling; 0: nothing is reused). `view` is called for the store's view of that player unless
    // the answer kept for them was made at `generation`.
    SignedPieces Answer(const std::string& userId, std::uint64_t generation, const std::function<RankingView()>& view);

    // Answers given from a kept part, without asking the store (for tests and benchmarks).
    std::uint64_t KeptAnswers() const { return keptAnswers_.load(std::memory_order_relaxed); }

private:
    struct Parts;
    struct Own;
    struct Shard;
    std::shared_ptr<const Parts> PartsFor(const std::shared_ptr<const RankingLists>& lists);
    std::shared_ptr<const Own> MakeOwn(const RankingView& view);
    static SignedPieces Assemble(std::shared_ptr<const Own> own);
    SignedPieces Whole(const RankingView& view) const;
    Shard& ShardFor(const std::string& userId);

    const std::string key_;
    std::mutex mutex_;
    std::shared_ptr<const Parts> parts_;
    std::atomic<std::uint64_t> partsSerial_{0};
    std::unique_ptr<Shard[]> shards_;
    const std::size_t maxPerShard_;
    std::atomic<std::uint64_t> keptAnswers_{0};
};
