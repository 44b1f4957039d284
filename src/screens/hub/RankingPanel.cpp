/*
 * Shows two rankings, one by battle strength and one by passed level, with the player's own rows
 * and a field for changing the nickname. Entering the screen shows the loading node and requests
 * the data; RefreshPanel then swaps in the lists, rebuilding their cells from the templates. A new
 * nickname is checked locally, sent, and held in pendingNickname_ until its answer arrives. The
 * name on display is taken from PlayerDatas::playerNickname, so a refused change falls back to the
 * old one.
 */
#include "screens/hub/RankingPanel.h"

#include <algorithm>

#include "engine/Node.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "net/Envelope.h"
#include "net/WebController.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hub/StartGamePanel.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(RankingPanel)

namespace {

engine::Text* TextAt(engine::Node& node, const char* path) {
    engine::Node* child = node.Find(path);
    return child != nullptr ? child->GetComponent<engine::Text>() : nullptr;
}

void Set(engine::Text* text, const std::string& value) {
    if (text != nullptr) text->SetText(value);
}

std::size_t Utf8Length(const std::string& text) {
    // Counts the bytes that start a character, skipping UTF-8 continuation bytes (10xxxxxx). "第"
    // takes three bytes but counts as 1, so the nickname limit is in code points, not bytes.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// ---- list cells ----

const std::vector<std::string>& RankingBackgrounds() {
    static const std::vector<std::string> pictures = {
        "UI/Button/gold_860x84", "UI/Button/steel_860x84", "UI/Button/red_860x84", "UI/Panel/blue_860x84"};
    return pictures;
}

const std::string& RankingBackgroundFor(const std::vector<std::string>& pictures, int rank) {
    // The result is a reference, so the empty fallback has to outlive the call.
    static const std::string none;
    if (pictures.empty()) return none;
    // Ranks past the last picture share it, and ranks below 1 take the first. With four pictures,
    // rank 7 is clamped to 4 and gives index 3, the blue panel.
    const int index = std::clamp(rank, 1, static_cast<int>(pictures.size())) - 1;
    return pictures[static_cast<std::size_t>(index)];
}

// Has to run before the first Apply, because the colours and shadows stored here are what Apply
// restores for ranks outside the top three.
void RankingPlateInk::Remember(std::initializer_list<engine::Text*> texts) {
    entries_.clear();
    for (engine::Text* text : texts) {
        if (text != nullptr) entries_.push_back({text, text->color, text->shadow});
    }
}

void RankingPlateInk::Apply(int rank) {
    // Dark brown on gold and dark slate on steel read best without a shadow; white with its shadow on red.
    static const engine::Color inks[] = {engine::Color::FromBytes(0x3A, 0x22, 0x00), engine::Color::FromBytes(0x15, 0x22, 0x33),
                                         engine::Color::White()};
    // Guards the index into inks, which has three entries: rank 1 reads index 0 and rank 3 reads
    // index 2, while rank 4 gets its remembered look back.
    const bool onPlate = rank >= 1 && rank <= 3;
    for (Entry& entry : entries_) {
        entry.text->color = onPlate ? inks[rank - 1] : entry.color;
        entry.text->shadow = onPlate ? rank == 3 : entry.shadow;
    }
}

void PreRankingItem::OnAttach() {
    engine::Node& n = GetNode();
    rankingText = TextAt(n, "Rank");
    playerNameText = TextAt(n, "Nickname");
    sumZhanLiText = TextAt(n, "SumZhanLi");
    battleZhanLiText = TextAt(n, "BattleZhanLi");
    bkImage = n.GetComponent<engine::Image>();
    bkSpriteList = RankingBackgrounds();
    // Missing texts are passed as null and dropped by Remember, so a template without one of them
    // still works.
    plateInk.Remember({rankingText, playerNameText, sumZhanLiText, battleZhanLiText});
}

void PreRankingItem::SetData(int rank, const RankingDataItem& item) {
    Set(rankingText, std::to_string(rank));
    Set(playerNameText, item.nickname);
    Set(sumZhanLiText, std::to_string(item.sumZhanLi));
    Set(battleZhanLiText, std::to_string(item.battleZhanLi));
    // The background and the ink both depend on the rank and have to change together, or the text
    // could become hard to read on its plate.
    if (bkImage != nullptr) bkImage->SetPicture(RankingBackgroundFor(bkSpriteList, rank));
    plateInk.Apply(rank);
}

void PrePassLevelRankingItem::OnAttach() {
    engine::Node& n = GetNode();
    rankingText = TextAt(n, "Rank");
    playerNameText = TextAt(n, "Nickname");
    passLevelText = TextAt(n, "PassLevel");
    bkImage = n.GetComponent<engine::Image>();
    bkSpriteList = RankingBackgrounds();
    plateInk.Remember({rankingText, playerNameText, passLevelText});
}

void PrePassLevelRankingItem::SetData(int rank, const PassLevelRankingDataItem& item) {
    Set(rankingText, std::to_string(rank));
    Set(playerNameText, item.nickname);
    Set(passLevelText, std::to_string(item.passLevel));
    if (bkImage != nullptr) bkImage->SetPicture(RankingBackgroundFor(bkSpriteList, rank));
    plateInk.Apply(rank);
}

// ---- the panel ----

void RankingPanel::OnBind(engine::Binder& binder) {
    loadingGo = binder.Child("Loading");
    rankingBoxGo = binder.Child("RankingBox");
    contentTransform = binder.Child("RankingBox/BattleList/Viewport/Content");
    preRankingItemGo = binder.Child("RankingBox/BattleList/Viewport/Content/Template");
    passLevelContentTransform = binder.Child("RankingBox/LevelList/Viewport/Content");
    prePassLevelRankingItemGo = binder.Child("RankingBox/LevelList/Viewport/Content/Template");
    selfRankText = binder.Get<engine::Text>("RankingBox/BattleSelf/Rank");
    selfNicknameText = binder.Get<engine::Text>("RankingBox/BattleSelf/Nickname");
    selfSumZhanLiText = binder.Get<engine::Text>("RankingBox/BattleSelf/SumZhanLi");
    selfBattleZhanLiText = binder.Get<engine::Text>("RankingBox/BattleSelf/BattleZhanLi");
    selfPassLevelRankText = binder.Get<engine::Text>("RankingBox/LevelSelf/Rank");
    selfPassLevelNicknameText = binder.Get<engine::Text>("RankingBox/LevelSelf/Nickname");
    selfPassLevelLevelText = binder.Get<engine::Text>("RankingBox/LevelSelf/PassLevel");
    nicknameInputField = binder.Get<engine::InputField>("Nickname/InputField");
    // The click is bound as silent because the handler plays the button sound itself; otherwise it
    // would sound twice.
    binder.OnClick("BackButton", [this] { OnBackButtonClick(); }, engine::kSilentClick);
    // The lookup may have found no field, and adding the listener needs one.
    if (nicknameInputField != nullptr) {
        nicknameInputField->onEndEdit.AddListener([this](const std::string&) { OnNicknameChange(); });
    }
}

void RankingPanel::ShowPanel() { OpenSelf(engine::ScreenArgs(StartGamePanel::kBackToHub)); }

void RankingPanel::OnEnter(const engine::ScreenArgs&) {
    loadingGo->SetActive(true);
    rankingBoxGo->SetActive(false);
    nicknameInputField->SetText(PlayerDatas::playerNickname);
    // The request goes out on each entry, so the lists stay hidden behind the loading node until
    // RefreshPanel runs.
    WebController::SendGetRankingRequest();
}

void RankingPanel::ClearCells(engine::Node* content, engine::Node* keep) {
    // Destroying a cell changes the child list, so the cells are collected first and destroyed
    // after the loop. The template lives in the same content node and is spared through keep,
    // since later refreshes copy it.
    std::vector<engine::Node*> cells;
    for (const auto& child : content->Children()) {
        if (child.get() != keep) cells.push_back(child.get());
    }
    for (engine::Node* cell : cells) cell->DestroyImmediate();
}

void RankingPanel::RefreshPanel(const RankingDataResponse& response) {
    loadingGo->SetActive(false);
    rankingBoxGo->SetActive(true);
    ClearCells(contentTransform, preRankingItemGo);
    ClearCells(passLevelContentTransform, prePassLevelRankingItemGo);

    int rank = 0;
    for (const RankingDataItem& item : response.rankingDataItems) {
        engine::Node* cell = preRankingItemGo->Instantiate(contentTransform);
        // A rank is just the position in the response, counted from 1; nothing is sorted here, so
        // the order of the items decides who is first.
        cell->SetName("Place" + std::to_string(++rank));
        cell->SetActive(true);
        cell->AddComponent<PreRankingItem>()->SetData(rank, item);
    }
    const std::string& nickname = PlayerDatas::playerNickname;
    // A ranking answer can arrive while the player is typing or while a new name awaits its
    // answer; in both cases the input keeps its text.
    if (!nicknameInputField->IsFocused() && pendingNickname_.empty()) nicknameInputField->SetText(nickname);
    selfNicknameText->SetText(nickname);
    selfRankText->SetText("第" + std::to_string(response.selfRank) + "名");
    selfSumZhanLiText->SetText(std::to_string(response.selfSumZhanLi));
    selfBattleZhanLiText->SetText(std::to_string(response.selfBattleZhanLi));

    // The second list counts its own places, starting from 1 again.
    rank = 0;
    for (const PassLevelRankingDataItem& item : response.passLevelRankingDataItems) {
        engine::Node* cell = prePassLevelRankingItemGo->Instantiate(passLevelContentTransform);
        cell->SetName("Place" + std::to_string(++rank));
        cell->SetActive(true);
        cell->AddComponent<PrePassLevelRankingItem>()->SetData(rank, item);
    }
    selfPassLevelNicknameText->SetText(nickname);
    selfPassLevelRankText->SetText("第" + std::to_string(response.selfPassLevelRank) + "名");
    selfPassLevelLevelText->SetText(std::to_string(response.selfPassLevel));
}

void RankingPanel::OnNicknameChange() {
    const std::string input = nicknameInputField->GetText();
    // Leaving the field without a change ends here, with no prompt and no request.
    if (input == PlayerDatas::playerNickname) return;
    if (input.empty()) {
        PromptPanel::Show(kEmptyNameText, true);
        return;
    }
    // The local checks run from cheap to costly, and a name that fails one is never sent. The
    // rejected text stays in the field for correction.
    if (Utf8Length(input) > static_cast<std::size_t>(ServerCommonDefine::NicknameMaxLength)) {
        PromptPanel::Show("长度不能超过" + std::to_string(ServerCommonDefine::NicknameMaxLength) + "个字符！", true);
        return;
    }
    // GetPingBiCi returns the forbidden word it found, which the prompt quotes; an empty result
    // lets the name through.
    if (const std::string word = GameCore::GetPingBiCi(input); !word.empty()) {
        PromptPanel::Show("姓名不能包含" + word, true);
        return;
    }
    if (input == pendingNickname_) return;  // already on its way
    pendingNickname_ = input;
    // The answer may come after the panel is gone. The callback holds a raw this, so it tests the
    // node reference before touching any member.
    const engine::NodeRef self(&GetNode());
    WebController::SendChangeNicknameRequest(input, [this, self, input](bool accepted) {
        if (!self) return;
        OnNicknameAnswer(input, accepted);
    });
}

void RankingPanel::OnNicknameAnswer(const std::string& nickname, bool accepted) {
    // Only the answer to the latest request clears the mark. If "A" and then "B" were sent, the
    // answer for "A" leaves "B" pending.
    if (pendingNickname_ == nickname) pendingNickname_.clear();
    if (accepted) {
        // The stored name has to change before the texts below are filled from it.
        GameCore::ChangePlayerNickname(nickname);
        PromptPanel::Show(kChangedText, false);
    }
    // Accepted: the stored name; refused or failed: the old name back in the input.
    nicknameInputField->SetText(PlayerDatas::playerNickname);
    selfNicknameText->SetText(PlayerDatas::playerNickname);
    selfPassLevelNicknameText->SetText(PlayerDatas::playerNickname);
}

void RankingPanel::OnBackButtonClick() {
    SoundController::PlayButtonSound();
    // On a screen stack, going back returns to the hub with the argument that tells it so; a panel
    // without a stack can only close itself.
    if (Stack() != nullptr) {
        Stack()->BackTo(StartGamePanel::kScreenName, engine::ScreenArgs(StartGamePanel::kBackToHub));
    } else {
        Close();
    }
}
