// The messages that travel between the game and its server, inside the envelope of Envelope.h.
//
// Every message derives from WebDataBase. Fields keep their declaration order (the inherited
// requestOrResponseType first) and their JSON member names are the field names. Texts are UTF-8,
// numbers 32-bit signed integers, date-times WebDateTime in the text form of WebDateTime.h.
//
// ToJson writes one JSON object. Every "&", "=" and "<" inside a text is written as its \u escape, so
// the JSON never breaks the response envelope (whose reader splits at "&" and "=" and cuts at
// "<!DOCTYPE html>"); JSON readers decode the escapes back. FromJson accepts the members in any
// order, keeps the default of a missing member (and of a text or list given as null), ignores
// unknown members and gives nothing for text that is not a JSON object or for a member of the wrong
// kind (a text where a number belongs, a fraction or a number outside 32 bits, a bad date-time).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/WebDateTime.h"

class WebDataBase {
public:
    // enResponseType value of a special response (0: the update response); -1 on every other message.
    std::int32_t requestOrResponseType = -1;

    WebDataBase() = default;
    WebDataBase(const WebDataBase&) = default;
    WebDataBase(WebDataBase&&) = default;
    WebDataBase& operator=(const WebDataBase&) = default;
    WebDataBase& operator=(WebDataBase&&) = default;
    virtual ~WebDataBase() = default;

    virtual std::string ToJson() const;
    static std::optional<WebDataBase> FromJson(std::string_view json);

    friend bool operator==(const WebDataBase&, const WebDataBase&) = default;
};

class UploadPlayerDataRequest : public WebDataBase {
public:
    std::string userId;
    std::string nickname;
    std::int32_t sumZhanLi = 0;     // battle value of all the player's heroes
    std::int32_t battleZhanLi = 0;  // battle value of the heroes in the formation
    std::int32_t passLevel = 0;     // campaign levels passed
    std::int32_t gold = 0;
    WebDateTime createDateTime = kWebDateTimeMin;
    WebDateTime lastUpdateDateTime = kWebDateTimeMin;
    WebDateTime passLevelLastUpdateDateTime = kWebDateTimeMin;

    std::string ToJson() const override;
    static std::optional<UploadPlayerDataRequest> FromJson(std::string_view json);
    friend bool operator==(const UploadPlayerDataRequest&, const UploadPlayerDataRequest&) = default;
};

class GetRankingDataRequest : public WebDataBase {
public:
    std::string userId;

    std::string ToJson() const override;
    static std::optional<GetRankingDataRequest> FromJson(std::string_view json);
    friend bool operator==(const GetRankingDataRequest&, const GetRankingDataRequest&) = default;
};

class ChangeNicknameRequest : public WebDataBase {
public:
    std::string userId;
    std::string nickname;

    std::string ToJson() const override;
    static std::optional<ChangeNicknameRequest> FromJson(std::string_view json);
    friend bool operator==(const ChangeNicknameRequest&, const ChangeNicknameRequest&) = default;
};

class CheckSupportCodeRequest : public WebDataBase {
public:
    std::string userId;
    std::string supportCode;

    std::string ToJson() const override;
    static std::optional<CheckSupportCodeRequest> FromJson(std::string_view json);
    friend bool operator==(const CheckSupportCodeRequest&, const CheckSupportCodeRequest&) = default;
};

class CheckSupportCodeResponse : public WebDataBase {
public:
    std::string supportReceipt;

    std::string ToJson() const override;
    static std::optional<CheckSupportCodeResponse> FromJson(std::string_view json);
    friend bool operator==(const CheckSupportCodeResponse&, const CheckSupportCodeResponse&) = default;
};

// The server's answer to a request of an unsupported protocol version.
class NeedUpdateVersionResponse : public WebDataBase {
public:
    std::string updateLogString;  // the change log shown to the player

    NeedUpdateVersionResponse() { requestOrResponseType = 0; }

    std::string ToJson() const override;
    static std::optional<NeedUpdateVersionResponse> FromJson(std::string_view json);
    friend bool operator==(const NeedUpdateVersionResponse&, const NeedUpdateVersionResponse&) = default;
};

// One place of the battle-value leaderboard (part of RankingDataResponse, not a message of its own).
class RankingDataItem {
public:
    std::string nickname;
    std::int32_t sumZhanLi = 0;
    std::int32_t battleZhanLi = 0;

    RankingDataItem() = default;
    RankingDataItem(std::string nickname_, std::int32_t sumZhanLi_, std::int32_t battleZhanLi_)
        : nickname(std::move(nickname_)), sumZhanLi(sumZhanLi_), battleZhanLi(battleZhanLi_) {}
    friend bool operator==(const RankingDataItem&, const RankingDataItem&) = default;
};

// One place of the levels-passed leaderboard.
class PassLevelRankingDataItem {
public:
    std::string nickname;
    std::int32_t passLevel = 0;

    PassLevelRankingDataItem() = default;
    PassLevelRankingDataItem(std::string nickname_, std::int32_t passLevel_)
        : nickname(std::move(nickname_)), passLevel(passLevel_) {}
    friend bool operator==(const PassLevelRankingDataItem&, const PassLevelRankingDataItem&) = default;
};

// Both leaderboards with the asking player's own places (1-based; -1 when the player has none).
class RankingDataResponse : public WebDataBase {
public:
    std::vector<RankingDataItem> rankingDataItems;
    std::int32_t selfRank = -1;
    std::int32_t selfSumZhanLi = 0;
    std::int32_t selfBattleZhanLi = 0;
    std::vector<PassLevelRankingDataItem> passLevelRankingDataItems;
    std::int32_t selfPassLevelRank = -1;
    std::int32_t selfPassLevel = 0;

    std::string ToJson() const override;
    static std::optional<RankingDataResponse> FromJson(std::string_view json);
    friend bool operator==(const RankingDataResponse&, const RankingDataResponse&) = default;
};
