/*
 * Runs a hub of five dungeon cards whose widgets, click actions and tables are all indexed by the
 * numeric value of enDungeonsType. OnBind ties each card to its kind once; entering or resuming
 * then starts a routine that redraws the cards from the player's records, so no action has to
 * update a counter itself. Starting a dungeon only hands its type to the formation screen, while
 * the ad button asks the platform for a video and lets GameCore decide whether an attempt is
 * added. The value of back, stored on entry, decides where leaving the screen leads.
 */
#include "screens/campaign/GodDomainConqueredPanel.h"

#include <cmath>
#include <cstdio>

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "shell/InterfaceManager.h"
#include "shell/PanelAccess.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"

FK_REGISTER_SCREEN(GodDomainConqueredPanel)

namespace {

constexpr engine::Color kRed{0.93f, 0.27f, 0.24f, 1.0f};
constexpr engine::Color kGreen{0.36f, 0.88f, 0.42f, 1.0f};

// The card of each kind, by enDungeonsType value.
constexpr const char* kCardOf[GodDomainConqueredPanel::kKinds] = {"Cards/EquipmentCard", "Cards/HeroCard",
                                                                  "Cards/GoldCard", "Cards/ResourceCard",
                                                                  "Cards/TalentCard"};
constexpr const char* kTitleOf[GodDomainConqueredPanel::kKinds] = {"装备副本", "战神副本", "金币副本", "资源副本",
                                                                   "天赋副本"};
constexpr const char* kIconOf[GodDomainConqueredPanel::kKinds] = {"UI/Icon/装备", "UI/Icon/战神", "UI/Icon/金币",
                                                                  "UI/Icon/资源", "UI/Icon/天赋"};

// The tips, by the card order of the tip buttons (not the kind's value).
struct Tip {
    const char* title;
    const char* text;
};
constexpr Tip kTips[] = {
    {"资源副本", "挑战副本成功后随机获得各种资源"},
    {"装备副本", "每杀死一只boss都有一定概率获得装备"},
    {"金币副本", "每杀死1只小怪都必然获得金币"},
    {"天赋副本", "挑战副本成功后必然获得一定数量的天赋点"},
    {"战神副本", "随机挑战一个战神boss，挑战副本成功后有一定概率获得对应战神碎片"},
};
// The tip index each card's tip button shows, by enDungeonsType value.
constexpr int kTipOf[GodDomainConqueredPanel::kKinds] = {1, 4, 2, 0, 3};

// Does nothing when no SelectPanel is found, so callers need no check of their own.
void Notice(std::string_view text) {
    if (SelectPanel* select = FindPanel<SelectPanel>()) {
        select->ShowPanel(std::string(text), GodDomainConqueredPanel::kConfirmButton, nullptr, true);
    }
}

}  // namespace

// Fractions are cut off and hours are not folded into days: 3725.9 becomes 3725, then 1 hour with
// 125 left, giving "01:02:05", and 90000 gives "25:00:00". The negated test also turns NaN into 0,
// which a plain "seconds <= 0" would let through to the integer cast.
std::string GodDomainConqueredPanel::ConvertSecondsToHMS(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    const long long whole = static_cast<long long>(std::trunc(seconds));
    const long long hours = whole / 3600;
    const long long rest = whole % 3600;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, rest / 60, rest % 60);
    return text;
}

void GodDomainConqueredPanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonCick(); });
    for (int i = 0; i < kKinds; ++i) {
        const std::string card = kCardOf[i];
        const auto type = static_cast<enDungeonsType>(i);
        TextTips[i] = b.Get<engine::Text>(card + "/TextTip");
        buttonTexts[i] = b.Get<engine::Text>(card + "/StartButton/Text");
        buttonRepeats[i] = b.Child(card + "/StartCover");
        resetRepeats[i] = b.Child(card + "/AdCover");
        if (auto* title = b.Get<engine::Text>(card + "/Title")) title->SetText(kTitleOf[i]);
        if (auto* icon = b.Optional<engine::Image>(card + "/Icon")) icon->SetPicture(kIconOf[i]);
        // The lambdas copy type and i, because they run long after this loop's variables are gone.
        b.OnClick(card + "/StartButton", [this, type] { StartBattle(type); });
        b.OnClick(card + "/AdButton", [this, type] { AddAttemptByAd(type); });
        // The tips have their own order, so the index goes through kTipOf: the equipment card, 0,
        // shows tip 1.
        b.OnClick(card + "/TipButton", [this, i] { OnDungeonsTextTipClick(kTipOf[i]); });
    }
}

// The hero and the back mode travel in the ScreenArgs and are unpacked in OnEnter.
void GodDomainConqueredPanel::ShowPanle(std::shared_ptr<PlayerHeroData> hero, int backMode) {
    OpenSelf(engine::ScreenArgs(backMode, std::move(hero)));
}

void GodDomainConqueredPanel::OnEnter(const engine::ScreenArgs& args) {
    back = args.back;
    const auto* hero = args.Get<std::shared_ptr<PlayerHeroData>>();
    // Coming back from a battle (or the hub) there is no hero; a hero given before is forgotten then.
    playerHeroData = hero != nullptr ? *hero : nullptr;
    StartRefresh();
}

void GodDomainConqueredPanel::OnResume() { StartRefresh(); }

// Stopping the old routine first keeps a single loop alive however often the screen is entered or
// resumed. The direct pass fills the cards without waiting for the end of the frame; an inactive
// node gets that pass but no loop.
void GodDomainConqueredPanel::StartRefresh() {
    refresh_.Stop();
    RefreshCards();
    if (GetNode().ActiveInHierarchy()) refresh_ = GetNode().StartRoutine(RefreshLoop());
}

// The loop has no exit of its own, so it has to be ended from outside, as StartRefresh does
// through refresh_.
engine::Routine GodDomainConqueredPanel::RefreshLoop() {
    for (;;) {
        co_await engine::EndOfFrame();
        RefreshCards();
    }
}

// A kind with no record or no limit counts as 0. With 1 attempt of 3 the card shows a red
// countdown, "1/3" and no covers; with 0 of 3 the start cover appears as well; with 3 of 3 the
// text turns green and the ad cover appears.
void GodDomainConqueredPanel::RefreshCards() {
    for (int i = 0; i < kKinds; ++i) {
        const auto type = static_cast<enDungeonsType>(i);
        const PlayerDungeonsData* dungeon = PlayerDatas::playerDungonsDatas.find(type);
        const int* most = GameDatas::DungeonsMaxCount.find(type);
        const int c = dungeon != nullptr ? dungeon->enableCount : 0;
        const int m = most != nullptr ? *most : 0;
        if (TextTips[i] == nullptr) continue;
        if (c < m) {
            TextTips[i]->SetText(ConvertSecondsToHMS(dungeon != nullptr ? dungeon->GetEnableRemainder() : 0) +
                                 kCountdownSuffix);
            TextTips[i]->color = kRed;
            resetRepeats[i]->SetActive(false);
        } else {
            TextTips[i]->SetText(kFullText);
            TextTips[i]->color = kGreen;
            resetRepeats[i]->SetActive(true);
        }
        buttonTexts[i]->SetText(std::string(kStartCaption) + std::to_string(c) + "/" + std::to_string(m));
        buttonRepeats[i]->SetActive(c <= 0);
    }
}

// The 2 puts the formation screen in its dungeon mode, and passing an enDungeonsType rather than a
// level selects the matching branch of its OnEnter.
void GodDomainConqueredPanel::StartBattle(enDungeonsType type) {
    if (engine::ScreenRegistry::Find(kFormationScreen) == nullptr || Stack() == nullptr) {
        PromptPanel::Show("即将开放", false);
        return;
    }
    // The formation screen in dungeon mode; its battle button spends the attempt.
    Stack()->Replace(kFormationScreen, engine::ScreenArgs(2, type));
}

// The first callback grants the attempt; the other two only show a notice. The first one uses this
// panel, so the panel has to exist when it runs.
void GodDomainConqueredPanel::AddAttemptByAd(enDungeonsType type) {
    InterfaceManager* platform = InterfaceManager::interfaceManagerInsta;
    if (platform == nullptr) {
        Notice(GameDatas::NoRewardVedioAd);
        return;
    }
    const int index = static_cast<int>(type);
    platform->ShowRewardVideoAd(
        [this, type, index] {
            // 0 means the attempt was added. A refusal has its own message for -1 and -2, and
            // other codes share the general one.
            const int code = GameCore::ShowAdToSetDungeonsEnable(type);
            if (code == -1) {
                PromptPanel::Show(kAlreadyFullText, true);
            } else if (code == -2) {
                PromptPanel::Show(kNoAdLeftText, true);
            } else if (code != 0) {
                PromptPanel::Show("数据异常，请重试", true);
            } else if (type == enDungeonsType::HeroDungeons) {
                // The refresh rewrites it at the end of the frame.
                if (TextTips[index] != nullptr) {
                    TextTips[index]->SetText(kHeroReadyText);
                    TextTips[index]->color = kGreen;
                }
            } else {
                PromptPanel::Show(kAdAddedText, false);
            }
        },
        [] { Notice(GameDatas::NoUserRewardString); }, [] { Notice(GameDatas::NoRewardVedioAd); });
}

void GodDomainConqueredPanel::OnDungeonsTextTipClick(int index) {
    // The method is public, so an index outside the table, which holds tips 0 to 4, is ignored.
    if (index < 0 || index >= static_cast<int>(std::size(kTips))) return;
    if (SelectPanel* select = FindPanel<SelectPanel>()) {
        select->ShowPanel(kTips[index].text, kConfirmButton, nullptr, true, std::string(kTips[index].title));
    }
}

void GodDomainConqueredPanel::OnBackButtonCick() {
    if (Stack() == nullptr) {
        Close();
        return;
    }
    const char* target = back == 2 ? kHubScreen : back == 1 ? kStoreScreen : kHeroDetailScreen;
    // This test comes before the lookup of the target, because the hero detail cannot be filled
    // without a hero even when that screen is registered.
    if (back == 0 && !playerHeroData) {
        // Opened from a tip with no hero: the screen below is still there.
        Close();
        return;
    }
    if (engine::ScreenRegistry::Find(target) == nullptr) {
        Close();
        return;
    }
    if (back == 0) {
        // Only the hero detail needs arguments, as it has to be told which hero to show again.
        Stack()->BackTo(target, engine::ScreenArgs(0, playerHeroData));
    } else {
        Stack()->BackTo(target);
    }
}
