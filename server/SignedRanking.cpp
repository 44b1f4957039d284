#include "server/SignedRanking.h"

#include <openssl/evp.h>

#include <string_view>

#include "net/Envelope.h"

namespace {

constexpr std::string_view kValueList = "\"rankingDataItems\":";
constexpr std::string_view kLevelList = "\"passLevelRankingDataItems\":";

struct DigestContext {
    DigestContext() : ctx(EVP_MD_CTX_new()) {}
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    EVP_MD_CTX* ctx;
};

// The text between `name` and the next `end`, or nothing.
std::string_view Between(std::string_view json, std::string_view name, std::string_view end) {
    const auto start = json.find(name);
    if (start == std::string_view::npos) return {};
    const auto from = start + name.size();
    const auto to = json.find(end, from);
    if (to == std::string_view::npos) return {};
    return json.substr(from, to - from);
}

RankingDataResponse SelfOnly(const RankingView& view) {
    RankingDataResponse r;
    r.selfRank = view.selfRank;
    r.selfSumZhanLi = view.selfSumZhanLi;
    r.selfBattleZhanLi = view.selfBattleZhanLi;
    r.selfPassLevelRank = view.selfPassLevelRank;
    r.selfPassLevel = view.selfPassLevel;
    return r;
}

}  // namespace

struct SignedRankingWriter::Parts {
    std::shared_ptr<const RankingLists> lists;
    std::string head;        // the answer's JSON up to and including the first list
    std::string levelList;   // the JSON of the second list
    DigestContext afterHead; // MD5 over `head`
    bool ok = false;
};

SignedRankingWriter::SignedRankingWriter(std::string key) : key_(std::move(key)) {}
SignedRankingWriter::~SignedRankingWriter() = default;

std::shared_ptr<const SignedRankingWriter::Parts> SignedRankingWriter::PartsFor(
    const std::shared_ptr<const RankingLists>& lists) {
    {
        std::lock_guard lock(mutex_);
        if (parts_ && parts_->lists == lists) return parts_;
    }
    auto parts = std::make_shared<Parts>();
    parts->lists = lists;
    RankingDataResponse whole;
    whole.rankingDataItems = lists->byValue;
    whole.passLevelRankingDataItems = lists->byLevel;
    const std::string json = whole.ToJson();
    const std::string_view valueList = Between(json, kValueList, ",\"selfRank\":");
    const std::string_view levelList = Between(json, kLevelList, ",\"selfPassLevelRank\":");
    const auto headEnd = json.find(kValueList);
    if (!valueList.empty() && !levelList.empty() && headEnd != std::string::npos) {
        parts->head = json.substr(0, headEnd + kValueList.size());
        parts->head += valueList;
        parts->levelList = std::string(levelList);
        parts->ok = EVP_DigestInit_ex(parts->afterHead.ctx, EVP_md5(), nullptr) == 1 &&
                    EVP_DigestUpdate(parts->afterHead.ctx, parts->head.data(), parts->head.size()) == 1;
    }
    std::lock_guard lock(mutex_);
    parts_ = parts;
    return parts;
}

std::string SignedRankingWriter::Write(const RankingView& view) {
    const auto parts = PartsFor(view.lists);
    // The player's own part: the same answer with empty lists, cut where the lists go.
    const std::string self = SelfOnly(view).ToJson();
    const auto first = self.find(std::string(kValueList) + "[]");
    const auto second = self.find(std::string(kLevelList) + "[]");
    const bool shaped = first != std::string::npos && second != std::string::npos && first < second &&
                        parts->ok && parts->head.compare(0, first + kValueList.size(), self, 0, first + kValueList.size()) == 0;
    if (!shaped) {
        RankingDataResponse whole = SelfOnly(view);
        whole.rankingDataItems = view.lists->byValue;
        whole.passLevelRankingDataItems = view.lists->byLevel;
        return WriteResponse(whole.ToJson(), key_);
    }
    const std::string_view middle =
        std::string_view(self).substr(first + kValueList.size() + 2, second + kLevelList.size() - (first + kValueList.size() + 2));
    const std::string_view tail = std::string_view(self).substr(second + kLevelList.size() + 2);

    std::string out;
    out.reserve(parts->head.size() + parts->levelList.size() + self.size() + 48);
    out += "data=";
    out += parts->head;
    out += middle;
    out += parts->levelList;
    out += tail;

    DigestContext digest;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_MD_CTX_copy_ex(digest.ctx, parts->afterHead.ctx) != 1 ||
        EVP_DigestUpdate(digest.ctx, middle.data(), middle.size()) != 1 ||
        EVP_DigestUpdate(digest.ctx, parts->levelList.data(), parts->levelList.size()) != 1 ||
        EVP_DigestUpdate(digest.ctx, tail.data(), tail.size()) != 1 ||
        EVP_DigestUpdate(digest.ctx, key_.data(), key_.size()) != 1 || EVP_DigestFinal_ex(digest.ctx, md, &length) != 1)
        return WriteResponse(std::string_view(out).substr(5), key_);
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "&check=";
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[md[i] >> 4]);
        out.push_back(kHex[md[i] & 15]);
    }
    return out;
}
