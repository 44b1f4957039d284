// The signed leaderboard answer ("data=<json>&check=<MD5(json + key)>", the bytes WriteResponse gives
// for RankingDataResponse::ToJson) built without serialising and hashing the shared lists for every
// request: the JSON of both lists and the digest state after the first list are made once per lists
// object, and each answer adds only the player's own places and the rest of the digest.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/PlayerStore.h"

class SignedRankingWriter {
public:
    explicit SignedRankingWriter(std::string key);
    ~SignedRankingWriter();
    SignedRankingWriter(const SignedRankingWriter&) = delete;
    SignedRankingWriter& operator=(const SignedRankingWriter&) = delete;

    std::string Write(const RankingView& view);

private:
    struct Parts;
    std::shared_ptr<const Parts> PartsFor(const std::shared_ptr<const RankingLists>& lists);

    const std::string key_;
    std::mutex mutex_;
    std::shared_ptr<const Parts> parts_;
};
