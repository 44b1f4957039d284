#pragma once
// The leaderboard: the battle-value list and the levels-passed list from the game server, the
// player's own places under each, and the nickname input.
//
// A nickname change is checked here first (same name: nothing; empty; longer than 15 characters; a
// blocked word), then sent to the server. The new name is stored and "修改成功！" shown only when the
// server's signed answer arrives; when the request fails or is refused the old name stays, is put back
// into the input, and the server link shows its communication-error panel.
//
// Layout "ui/RankingPanel": "BackButton", "Loading", "RankingBox" with "BattleList/Viewport/Content"
// (cell template "Template"), "BattleSelf/{Rank,Nickname,SumZhanLi,BattleZhanLi}",
// "LevelList/Viewport/Content" (cell template "Template"), "LevelSelf/{Rank,Nickname,PassLevel}", and
// "Nickname/InputField".
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Screen.h"
#include "net/Messages.h"
#include "shell/StartUp.h"

namespace engine {
class Image;
class InputField;
class Node;
class Text;
}  // namespace engine

// The texts of one leaderboard cell with the colours its layout gave them. The first three places sit on
// bright gold, steel and red plates where the list's own colours (cream, gold, sky blue, chosen for the dark
// blue plate) all but vanish, so there every text takes one ink that stands out on that plate.
class RankingPlateInk {
public:
    void Remember(std::initializer_list<engine::Text*> texts);
    void Apply(int rank);

private:
    struct Entry {
        engine::Text* text;
        engine::Color color;
        bool shadow;
    };
    std::vector<Entry> entries_;
};

// One place of the battle-value list.
class PreRankingItem : public engine::Component {
public:
    engine::Text* rankingText = nullptr;
    engine::Text* playerNameText = nullptr;
    engine::Text* sumZhanLiText = nullptr;
    engine::Text* battleZhanLiText = nullptr;
    engine::Image* bkImage = nullptr;
    std::vector<std::string> bkSpriteList;
    RankingPlateInk plateInk;

    void SetData(int rank, const RankingDataItem& item);
    void OnAttach() override;
    const char* TypeName() const override { return "PreRankingItem"; }
};

// One place of the levels-passed list.
class PrePassLevelRankingItem : public engine::Component {
public:
    engine::Text* rankingText = nullptr;
    engine::Text* playerNameText = nullptr;
    engine::Text* passLevelText = nullptr;
    engine::Image* bkImage = nullptr;
    std::vector<std::string> bkSpriteList;
    RankingPlateInk plateInk;

    void SetData(int rank, const PassLevelRankingDataItem& item);
    void OnAttach() override;
    const char* TypeName() const override { return "PrePassLevelRankingItem"; }
};

// Background pictures of list places: the first three have their own, every later place the last.
const std::vector<std::string>& RankingBackgrounds();
// The picture for a place (1-based): entry min(rank, count) - 1.
const std::string& RankingBackgroundFor(const std::vector<std::string>& pictures, int rank);

class RankingPanel : public engine::Screen, public RankingAnswerSink {
public:
    static constexpr const char* kScreenName = "RankingPanel";
    static_assert(std::string_view(kScreenName) == RankingAnswerSink::kScreenName);
    static constexpr const char* kLayout = "ui/RankingPanel";
    static constexpr const char* kEmptyNameText = "指挥官姓名不能为空！";
    static constexpr const char* kChangedText = "修改成功！";

    // Shows the panel in its loading state and asks the server for the leaderboard.
    void ShowPanel();
    // A leaderboard answer (of the leaderboard request or of a nickname change).
    void RefreshPanel(const RankingDataResponse& response) override;
    // The end of editing the nickname input.
    void OnNicknameChange();
    void OnBackButtonClick();

    // The nickname change waiting for the server's answer (empty when none).
    const std::string& PendingNickname() const { return pendingNickname_; }

    engine::Node* preRankingItemGo = nullptr;
    engine::Node* contentTransform = nullptr;
    engine::Node* prePassLevelRankingItemGo = nullptr;
    engine::Node* passLevelContentTransform = nullptr;
    engine::Node* rankingBoxGo = nullptr;
    engine::Node* loadingGo = nullptr;
    engine::Text* selfRankText = nullptr;
    engine::Text* selfSumZhanLiText = nullptr;
    engine::Text* selfBattleZhanLiText = nullptr;
    engine::Text* selfNicknameText = nullptr;
    engine::Text* selfPassLevelRankText = nullptr;
    engine::Text* selfPassLevelNicknameText = nullptr;
    engine::Text* selfPassLevelLevelText = nullptr;
    engine::InputField* nicknameInputField = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    bool OnBack() override {
        OnBackButtonClick();
        return true;
    }

private:
    void ClearCells(engine::Node* content, engine::Node* keep);
    void OnNicknameAnswer(const std::string& nickname, bool accepted);
    std::string pendingNickname_;
};
