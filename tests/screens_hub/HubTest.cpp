// The main hub, settings, the support-code panel and the leaderboard with the nickname change,
// driven as a player against the real game server on loopback (and with it gone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HubFixture.h"
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "net/WebController.h"
#include "platform/Settings.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hub/HubRedDots.h"
#include "screens/hub/RankingPanel.h"
#include "screens/hub/StartGamePanel.h"
#include "screens/hub/SupportPanel.h"
#include "engine/media/Audio.h"
#include "engine/media/PlaceholderArt.h"
#include "engine/widgets/Text.h"
#include "shell/SoundController.h"
#include "support/SurfacePixels.h"

namespace {

// Contrast ratio of two colours by their relative luminance (1: the same, 21: black on white).
double Luminance(double r, double g, double b) {
    // Takes sRGB channels from 0 to 1 and makes each one linear before weighting. The curve is
    // steep: a channel of 0.5 counts as about 0.214, so mid grey is much darker than half of
    // white.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The three weights add up to 1, so white gives 1 and black gives 0, which is the range
    // Contrast expects.
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// The lighter value goes on top whichever order the arguments come in, and the 0.05 keeps pure
// black from dividing by zero. Ink at 0.60 on a plate at 0.15 gives 0.65 / 0.20 = 3.25.
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// Mean luminance of a picture's opaque pixels.
double MeanLuminance(SDL_Surface* surface) {
    // RGBA32 fixes the byte order as red, green, blue, alpha on every machine, so the loop below
    // can read four bytes per pixel whatever format the picture came in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    const fktest::SurfacePtr owned(rgba);
    const auto px = fktest::Pixels(rgba);
    double sum = 0.0;
    int count = 0;
    // Testing i + 3 keeps the alpha read inside the buffer and makes an empty one run zero times.
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        // Soft edges and transparent corners (alpha below 200 of 255) are left out, as they would
        // pull the mean away from the plate's own colour.
        if (px[i + 3] < 200) continue;
        // The luminance is averaged pixel by pixel. Averaging the colours first would give another
        // result, because the channel curve is not a straight line.
        sum += Luminance(px[i] / 255.0, px[i + 1] / 255.0, px[i + 2] / 255.0);
        ++count;
    }
    // A picture without a single opaque pixel counts as black instead of dividing by zero.
    return count > 0 ? sum / count : 0.0;
}

using hubtest::Game;
using hubtest::Server;

// Its letters are upper case on purpose: the gift test types the same code in lower case and
// expects a refusal.
const std::string kGiftCode = "0F3A6C9E12B45D7801F3A6C9E12B45D7";

// Passed to Game as its adjust hook, so the settings carry the digest of the test's code and not
// the code itself.
void WithGiftCode(platform::Settings& s) {
    s.Set(platform::Settings::kGiftCodeDigest, platform::Settings::GiftCodeDigest(kGiftCode));
}

// Each test gets a new fixture, and with it its own server and save folder, and starts on the hub.
// The member order matters: members are destroyed in reverse, so the game goes first, while the
// server and the folder it uses still exist.
struct HubTest : ::testing::Test {
    Server server;
    fktest::TempDir save{"fk_hub_save_"};
    std::unique_ptr<Game> game;

    // Has to return void, because ASSERT_TRUE can only leave a void function.
    void Start(const std::string& base) {
        game = std::make_unique<Game>(save.Path(), base, hubtest::GameOptions{1920, 1080, WithGiftCode});
        ASSERT_TRUE(game->StartToHub());
    }
    void Restart() {
        // The old game must be gone before the next one is built on the same folder; assigning in
        // Start alone would construct the second while the first still lives. Node and widget
        // pointers taken before a restart are dead afterwards.
        game.reset();
        Start(server.Base());
    }
    void SetUp() override { Start(server.Base()); }
    StartGamePanel& Hub() { return *game->Screens().Find<StartGamePanel>(); }
    // The path must name an existing node that carries an InputField, since neither lookup is
    // checked here.
    std::string InputText(const std::string& path) {
        return game->App().Root().Find(path)->GetComponent<engine::InputField>()->GetText();
    }
    // Counts the direct children that are switched on, so a cell kept in the list but turned off
    // does not add to the number.
    int Cells(const std::string& content) {
        int n = 0;
        for (const auto& child : game->App().Root().Find(content)->Children()) n += child->ActiveSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(HubTest, TheGoldAndTheRedDotsFollowThePlayerState) {
    // The lambdas write the player data directly and touch no widget, so a dot can change only if
    // the hub notices the new state by itself. The talent case works from the current total: with
    // 3 points it adds 10 - 3 = 7 to land on 10, and its clear then takes one away to reach 9.
    const struct {
        const char* dot;
        std::function<void()> light;
        std::function<void()> clear;
    } cases[] = {
        {"Nav/CallHeroButton/Tip", [] { PlayerDatas::playerCallHeroData->isCallOneEnable = true; },
         [] { PlayerDatas::playerCallHeroData->isCallOneEnable = false; PlayerDatas::playerCallHeroData->isCallTenEnable = false; }},
        {"Nav/SanctuaryButton/Tip", [] { GameCore::ChangePlayerTalentPoint(10 - GameCore::GetPlayerTalentPoint()); },
         [] { GameCore::ChangePlayerTalentPoint(-1); }},  // 10 light it, 9 do not
        {"Nav/RoadOfGuidanceButton/Tip", [] { PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(1, enTaskStatus::Reach); },
         [] { PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(1, enTaskStatus::Claim); }},
        {"Nav/StoreButton/Tip", [] { PlayerDatas::playerShopData->shopIsPrompts.insert_or_assign(enShopType::RareShop, true); },
         [] { for (auto& [type, prompt] : PlayerDatas::playerShopData->shopIsPrompts) prompt = false; }},
        {"Nav/GodDomainConqueredButton/Tip",
         [] { PlayerDatas::playerDungonsDatas.begin()->second.enableCount = 1; },
         [] { for (auto& [type, dungeon] : PlayerDatas::playerDungonsDatas) dungeon.enableCount = 0; }},
    };
    // Each dot is seen dark, lit and dark again. The first clear matters because the save may
    // start with the state already lit, and the last one catches a dot that never goes out.
    for (const auto& c : cases) {
        c.clear();
        game->Frames(2);
        EXPECT_FALSE(game->NodeShown(std::string("StartGamePanel/") + c.dot)) << c.dot;
        c.light();
        game->Frames(2);
        EXPECT_TRUE(game->NodeShown(std::string("StartGamePanel/") + c.dot)) << c.dot;
        c.clear();
        game->Frames(2);
        EXPECT_FALSE(game->NodeShown(std::string("StartGamePanel/") + c.dot)) << c.dot;
    }
    // The amount comes on top of whatever the save holds, so the label is compared with the total.
    // It must be the plain number, without separators or shortening.
    GameCore::AddPlayerItem(GameDatas::goldItemId, 1234);
    game->Frames(1);
    EXPECT_EQ(game->TextAt("StartGamePanel/TopBar/Gold/CountText"), std::to_string(GameCore::GetPlayerGold()));
}

TEST_F(HubTest, TheHeroDotFollowsWithinOnePassOfTheHeroes) {
    // Thirty heroes who can each take a level once potions and gold are there.
    PlayerDatas::set_playerLevel(20);
    // The size is tested again for each item, so heroes the save already has count towards the
    // thirty and only the difference is added.
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item->itemType == enItemType::Hero && PlayerDatas::playerHeroDataList.size() < 30) GameCore::AddPlayerItem(id, 1);
    }
    // -1 stands for none found. If the table holds several experience potions, the last one in its
    // order is used.
    int potion = -1;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item->itemType == enItemType::ExpPotion) potion = id;
    }
    ASSERT_NE(potion, -1);
    // Gold comes first, on its own: the dot has to stay dark with gold but no potions, so that the
    // potions are what lights it later.
    GameCore::AddPlayerItem(GameDatas::goldItemId, 100000);
    // Integer division makes this 1 + 2 = 3 frames, the whole time the dot gets to react to each
    // change below.
    const int passFrames = 30 / 16 + 2;
    game->Frames(passFrames);
    // Asks the scan directly about the last hero in the list, so a dark dot here means there is
    // nothing to do and not merely that the scan has yet to reach him.
    ASSERT_FALSE(hub::HeroRedDotScan::HasSomethingToDo(*PlayerDatas::playerHeroDataList.back()));
    EXPECT_FALSE(game->NodeShown("StartGamePanel/Nav/WalhallaButton/Tip"));

    GameCore::AddPlayerItem(potion, 500);
    game->Frames(passFrames);
    EXPECT_TRUE(game->NodeShown("StartGamePanel/Nav/WalhallaButton/Tip"));
    // Takes back exactly the 500 added above, so the dot has to go out again although the gold is
    // still there.
    GameCore::ConsumePlayerItem(*PlayerDatas::playerOrdinaryItemDatas.find(potion), 500);
    game->Frames(passFrames);
    EXPECT_FALSE(game->NodeShown("StartGamePanel/Nav/WalhallaButton/Tip"));
}

// Whether a screen is registered decides what is expected of its button: a registered one must
// come to the top, while for the others the hub stays on top and shows the coming-soon prompt.
TEST_F(HubTest, EachButtonOpensItsScreenOrSaysItIsComingSoon) {
    const struct {
        const char* button;
        const char* screen;
    } cases[] = {{"Nav/StoreButton", "StorePanel"},
                 {"Nav/SanctuaryButton", "SanctuaryPanel"},
                 {"Nav/StoreRoomButton", "StoreroomPanel"},
                 {"TopBar/Buttons/StrategyButton", "StrategyPanel"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(game->Tap(std::string("StartGamePanel/") + c.button)) << c.button;
        if (engine::ScreenRegistry::Find(c.screen) == nullptr) {
            EXPECT_EQ(game->PromptText(), StartGamePanel::kComingSoonText) << c.button;
            EXPECT_EQ(game->Top(), "StartGamePanel") << c.button;
        } else {
            EXPECT_EQ(game->Top(), c.screen) << c.button;
            // Each round has to start from the hub, or the opened screen would lie over the next
            // button.
            game->Screens().BackTo("StartGamePanel");
            game->Frames(1);
        }
    }
}

TEST_F(HubTest, HubButtonsPlayTheirSoundsAndTheSoundSwitchIsHeardOnlyWhenOn) {
    SoundController* sound = SoundController::Current();
    ASSERT_NE(sound, nullptr);
    // The play counts are read only once the sounds have finished loading; 100 frames is the limit
    // for that.
    ASSERT_TRUE(game->RunUntil([&] { return sound->IsLoadingDone(); }, 100));
    engine::Audio& audio = sound->GetAudio();
    // The count is a running total for one sound file, so the checks below compare against a value
    // taken just before the tap.
    auto plays = [&](enSoundType type) { return audio.EffectPlayCount(SoundController::SoundPath(type)); };
    // A navigation button plays the hub's own click, a corner button the ordinary one.
    const int nav = plays(enSoundType::Cj017);
    ASSERT_TRUE(game->Tap("StartGamePanel/Nav/StoreButton"));
    EXPECT_EQ(plays(enSoundType::Cj017), nav + 1);
    // The store button may have opened a screen or only shown a prompt, so the way back is taken
    // only when needed.
    if (game->Top() != "StartGamePanel") {
        // The shop opened over the hub: back to it for the corner button.
        game->Screens().BackTo("StartGamePanel");
        game->Frames(1);
    }
    // Read after the return to the hub, so that a sound played on the way back is not counted as
    // the corner button's.
    const int click = plays(enSoundType::Cj001);
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/SettingsButton"));
    EXPECT_EQ(plays(enSoundType::Cj001), click + 1);

    // Sounds off: the switch's click plays at volume 0; on again: it plays at full volume. (Each tap
    // waits out the 0.1 s repeat guard first.)
    auto lastClickVolume = [&]() -> float {
        // Searches the request log from the newest entry back and stops at the first click. The -1
        // for no click at all cannot be mistaken for a muted (0) or a full (1) one.
        for (auto it = audio.Requests().rbegin(); it != audio.Requests().rend(); ++it) {
            if (it->kind == engine::AudioRequest::Kind::PlayEffect && it->path == SoundController::SoundPath(enSoundType::Cj001)) {
                return it->volume;
            }
        }
        return -1.0f;
    };
    game->Frames(10);
    ASSERT_TRUE(game->Tap("SetUpPanel/Window/SoundButton"));
    EXPECT_EQ(plays(enSoundType::Cj001), click + 2);
    // A muted click still counts as a play, so the count alone would not show that the switch
    // worked. The volume does, and it also shows that the setting changes before the click is
    // played: switching off is already silent, switching on is already heard.
    EXPECT_EQ(lastClickVolume(), 0.0f);
    game->Frames(10);
    ASSERT_TRUE(game->Tap("SetUpPanel/Window/SoundButton"));
    EXPECT_EQ(plays(enSoundType::Cj001), click + 3);
    EXPECT_EQ(lastClickVolume(), 1.0f);
    // The music switch turns the music volume.
    ASSERT_TRUE(game->Tap("SetUpPanel/Window/MusicButton"));
    // Music is checked by the volume the audio holds, as no single play belongs to this switch.
    EXPECT_EQ(audio.MusicVolume(), 0.0f);
}

TEST_F(HubTest, SettingsSwitchesAreSavedAndSurviveARestart) {
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/SettingsButton"));
    ASSERT_EQ(game->Top(), "SetUpPanel");
    EXPECT_TRUE(game->IsShowing("StartGamePanel"));  // the hub stays under it
    EXPECT_TRUE(game->NodeShown("SetUpPanel/Window/MusicButton/On"));
    ASSERT_TRUE(game->Tap("SetUpPanel/Window/MusicButton"));
    ASSERT_TRUE(game->Tap("SetUpPanel/Window/SoundButton"));
    EXPECT_FALSE(PlayerDatas::playerSetData->isMusicOpen);
    EXPECT_FALSE(PlayerDatas::playerSetData->isSoundOpen);
    // On and Off are separate nodes, so both are checked: showing one without hiding the other
    // would draw them together.
    EXPECT_TRUE(game->NodeShown("SetUpPanel/Window/MusicButton/Off"));
    EXPECT_FALSE(game->NodeShown("SetUpPanel/Window/MusicButton/On"));
    EXPECT_TRUE(game->NodeShown("SetUpPanel/Window/SoundButton/Off"));
    ASSERT_TRUE(game->Tap("SetUpPanel/Window/CloseButton"));
    EXPECT_EQ(game->Top(), "StartGamePanel");

    // The new game builds its panels afresh, so the Off picture seen further down comes from the
    // stored state and not from a widget that was left switched.
    Restart();
    EXPECT_FALSE(PlayerDatas::playerSetData->isMusicOpen);
    EXPECT_FALSE(PlayerDatas::playerSetData->isSoundOpen);
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/SettingsButton"));
    EXPECT_TRUE(game->NodeShown("SetUpPanel/Window/MusicButton/Off"));
    // A switch restored as off must go on with one tap, which shows that the panel toggles from
    // the loaded value and not from a default.
    ASSERT_TRUE(game->Tap("SetUpPanel/Window/SoundButton"));
    EXPECT_TRUE(PlayerDatas::playerSetData->isSoundOpen);
    EXPECT_TRUE(game->NodeShown("SetUpPanel/Window/SoundButton/On"));
}

TEST_F(HubTest, TheGiftCodeIsClaimedOnceAndItsButtonStaysGoneAfterARestart) {
    ASSERT_TRUE(game->NodeShown("StartGamePanel/TopBar/Buttons/WechatButton"));
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/WechatButton"));
    ASSERT_EQ(game->Top(), "SupportPanel");
    // One cell for each entry of the reward table, named by its item id; an item without a cell or
    // a leftover cell breaks the count.
    EXPECT_EQ(Cells("SupportPanel/Window/Rewards"), static_cast<int>(GameDatas::wechatRewards.size()));
    for (const auto& [itemId, count] : GameDatas::wechatRewards) {
        const std::string cell = "SupportPanel/Window/Rewards/Item" + std::to_string(itemId);
        EXPECT_EQ(game->TextAt(cell + "/ItemNameText"), GameDatas::FindItemData(itemId)->itemName) << itemId;
    }
    // Taken before the refused codes, so gold handed out by any of them would also upset the sum
    // checked after the claim.
    const int goldBefore = GameCore::GetPlayerGold();

    // The lower-case row shows that case matters, and the longer row that a correct beginning is
    // not enough: the 32 right characters plus one more are refused.
    const struct {
        const char* name;
        std::string typed;
        const char* prompt;
    } refused[] = {
        {"empty", "", SupportPanel::kEmptyCodeText},
        {"wrong", "0123456789ABCDEF0123456789ABCDEF", SupportPanel::kWrongCodeText},
        {"lower case", "0f3a6c9e12b45d7801f3a6c9e12b45d7", SupportPanel::kWrongCodeText},
        {"one more character", kGiftCode + "0", SupportPanel::kWrongCodeText},
    };
    // This pointer stays good for all the attempts because a refusal leaves the panel open. It
    // must not be used after the restart below.
    auto* input = game->App().Root().Find("SupportPanel/Window/InputField")->GetComponent<engine::InputField>();
    for (const auto& c : refused) {
        // Typing goes into whatever the field holds, so the last attempt is cleared first.
        input->SetText("");
        // For the empty case nothing is typed at all, and the commit button meets an untouched
        // field.
        if (!c.typed.empty()) {
            ASSERT_TRUE(game->Type("SupportPanel/Window/InputField", c.typed));
        }
        ASSERT_TRUE(game->Tap("SupportPanel/Window/CommitButton")) << c.name;
        EXPECT_EQ(game->PromptText(), c.prompt) << c.name;
        EXPECT_EQ(game->Top(), "SupportPanel") << c.name;
        EXPECT_FALSE(PlayerDatas::userDatas->isClaimWeChat) << c.name;
    }

    input->SetText("");
    ASSERT_TRUE(game->Type("SupportPanel/Window/InputField", kGiftCode));
    ASSERT_TRUE(game->Tap("SupportPanel/Window/CommitButton"));
    EXPECT_EQ(game->PromptText(), SupportPanel::kClaimedText);
    // A claim closes the panel by itself and takes the button off the hub, so the code cannot be
    // entered a second time.
    EXPECT_EQ(game->Top(), "StartGamePanel");
    EXPECT_TRUE(PlayerDatas::userDatas->isClaimWeChat);
    EXPECT_FALSE(game->NodeShown("StartGamePanel/TopBar/Buttons/WechatButton"));
    // The lookup gives null when the table holds no gold, and the sum is then not checked.
    if (const int* gold = GameDatas::wechatRewards.find(GameDatas::goldItemId)) {
        EXPECT_EQ(GameCore::GetPlayerGold(), goldBefore + *gold);
    }

    Restart();
    EXPECT_TRUE(PlayerDatas::userDatas->isClaimWeChat);
    EXPECT_FALSE(game->NodeShown("StartGamePanel/TopBar/Buttons/WechatButton"));
}

TEST_F(HubTest, TheLeaderboardShowsBothListsAndTheOwnPlaces) {
    // The players have to be on the server before the board is opened, since opening it is what
    // asks for the lists.
    server.SeedPlayers(120);
    // (The loading sign until an answer arrives: see the test with the server gone.)
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    ASSERT_EQ(game->Top(), "RankingPanel");
    ASSERT_TRUE(game->Settle());
    // Settle only waits for the answers; one more frame lets the panel show them.
    game->Frame();
    EXPECT_FALSE(game->NodeShown("RankingPanel/Loading"));
    EXPECT_TRUE(game->NodeShown("RankingPanel/RankingBox"));
    const std::string battle = "RankingPanel/RankingBox/BattleList/Viewport/Content";
    const std::string level = "RankingPanel/RankingBox/LevelList/Viewport/Content";
    // 120 players are on the server but a list stops at 100 cells, so the own place further down
    // has to come from a separate row.
    EXPECT_EQ(Cells(battle), 100);
    EXPECT_EQ(Cells(level), 100);
    EXPECT_EQ(game->TextAt(battle + "/Place1/Rank"), "1");
    EXPECT_EQ(game->TextAt(battle + "/Place1/Nickname"), "雪原旅人1");
    // The expected names and values are those SeedPlayers gives its made-up players.
    EXPECT_EQ(game->TextAt(battle + "/Place1/SumZhanLi"), "90000");
    EXPECT_EQ(game->TextAt(level + "/Place2/PassLevel"), "992");
    // The first three places have their own backgrounds, every later place the last one.
    const auto& pictures = RankingBackgrounds();
    auto picture = [&](const std::string& path) { return game->App().Root().Find(path)->GetComponent<engine::Image>()->PicturePath(); };
    EXPECT_EQ(picture(battle + "/Place1"), pictures[0]);
    EXPECT_EQ(picture(battle + "/Place3"), pictures[2]);
    EXPECT_EQ(picture(battle + "/Place4"), pictures.back());
    EXPECT_EQ(picture(level + "/Place100"), pictures.back());
    // The new player is far down both lists.
    EXPECT_EQ(game->TextAt("RankingPanel/RankingBox/BattleSelf/Rank"), "第121名");
    // With 120 seeded players ahead, the new one stands at 121, outside the hundred cells, and
    // still has name and values in the own row.
    EXPECT_EQ(game->TextAt("RankingPanel/RankingBox/BattleSelf/Nickname"), PlayerDatas::playerNickname);
    EXPECT_EQ(game->TextAt("RankingPanel/RankingBox/LevelSelf/PassLevel"), "0");
    // The field opens filled with the current name, which is why the nickname tests empty it
    // before they type.
    EXPECT_EQ(InputText("RankingPanel/Nickname/InputField"), PlayerDatas::playerNickname);

    ASSERT_TRUE(game->Tap("RankingPanel/BackButton"));
    EXPECT_EQ(game->Top(), "StartGamePanel");
}

// Every text of the first places stays readable on its gold, steel or red plate, and later places keep
// the list's own colours on the blue plate.
TEST_F(HubTest, TheLeaderboardTextsStandOutOnTheirPlates) {
    server.SeedPlayers(120);
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    ASSERT_TRUE(game->Settle());
    game->Frame();
    // Draws the plates again from their picture paths, so the background is measured on the bare
    // picture without the texts that lie on it.
    engine::PlaceholderArt art;
    for (const std::string list : {"BattleList", "LevelList"}) {
        const std::string content = "RankingPanel/RankingBox/" + list + "/Viewport/Content";
        // Five places cover the three special plates and two cells of the shared later one.
        for (int place = 1; place <= 5; ++place) {
            engine::Node* cell = game->App().Root().Find(content + "/Place" + std::to_string(place));
            ASSERT_NE(cell, nullptr);
            const fktest::SurfacePtr plate(art.Make(cell->GetComponent<engine::Image>()->PicturePath()));
            ASSERT_NE(plate, nullptr);
            // One mean stands for the whole plate, not just for the part behind each text.
            const double background = MeanLuminance(plate.get());
            for (const auto& child : cell->Children()) {
                const auto* text = child->GetComponent<engine::Text>();
                if (text == nullptr) continue;
                // The colour's channels go in as they are, so they must run from 0 to 1; its alpha
                // plays no part.
                const double ink = Luminance(text->color.r, text->color.g, text->color.b);
                // On a plate of luminance 0.15 the ratio of 3 asks for ink of at least 3 x 0.20 -
                // 0.05 = 0.55, or dark ink of about 0.017 or less.
                EXPECT_GE(Contrast(ink, background), 3.0) << list << " place " << place << " " << child->Name();
            }
        }
    }
}

TEST_F(HubTest, ANicknameIsStoredOnlyWhenTheServerAcceptedIt) {
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    ASSERT_TRUE(game->Settle());
    const std::string old = PlayerDatas::playerNickname;
    const std::string field = "RankingPanel/Nickname/InputField";

    // Accepted: stored and confirmed once the signed answer is in (the refusal below shows that nothing
    // is stored before).
    auto* input = game->App().Root().Find(field)->GetComponent<engine::InputField>();
    input->SetText("");
    // Type ends with Enter, which closes the edit and sends the name; there is no separate button
    // to press.
    ASSERT_TRUE(game->Type(field, "霜原新星"));
    ASSERT_TRUE(game->Settle());
    EXPECT_EQ(PlayerDatas::playerNickname, std::string("霜原新星"));
    EXPECT_EQ(game->PromptText(), RankingPanel::kChangedText);
    EXPECT_EQ(InputText(field), std::string("霜原新星"));
    EXPECT_EQ(game->TextAt("RankingPanel/RankingBox/BattleSelf/Nickname"), std::string("霜原新星"));
    EXPECT_FALSE(game->SelectShowing());
    // The refusal below must bring back this name, not the one the player started with.
    const std::string accepted = PlayerDatas::playerNickname;

    // Refused by the server (a word only it bans): the old name comes back with the error panel.
    input->SetText("");
    // The game's own word check lets this name through, so the refusal can only come from the
    // server.
    ASSERT_TRUE(game->Type(field, "白" + hubtest::kServerOnlyBannedWord));
    ASSERT_TRUE(game->Settle());
    game->Frame();
    EXPECT_EQ(PlayerDatas::playerNickname, accepted);
    EXPECT_EQ(InputText(field), accepted);
    EXPECT_TRUE(game->SelectShowing());
    EXPECT_EQ(game->SelectText(), WebController::kCommunicationErrorText);
    // Closes the error panel with its first button.
    ASSERT_TRUE(game->Tap("SelectPanel/Window/Buttons/Button0"));

    // The stored name survives a restart.
    Restart();
    EXPECT_EQ(PlayerDatas::playerNickname, accepted);
}

TEST_F(HubTest, WithTheServerGoneTheOldNameStaysAndTheBoardKeepsLoading) {
    const std::string old = PlayerDatas::playerNickname;
    // The start-up ran against the live server; only requests made from here on go to the dead
    // address.
    WebController::url = hubtest::DeadBase();
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    // A transfer that fails also ends, so the link still comes to rest with nobody answering.
    ASSERT_TRUE(game->Settle());
    game->Frame();
    // No list ever arrived, so the loading sign stays up behind the error panel.
    EXPECT_TRUE(game->NodeShown("RankingPanel/Loading"));
    EXPECT_TRUE(game->SelectShowing());
    EXPECT_EQ(game->SelectText(), WebController::kCommunicationErrorText);
    // The background closes it (Esc counts as a tap on it).
    game->App().PressKey(SDLK_ESCAPE);
    game->Frames(2);
    EXPECT_FALSE(game->SelectShowing());

    const std::string field = "RankingPanel/Nickname/InputField";
    game->App().Root().Find(field)->GetComponent<engine::InputField>()->SetText("");
    ASSERT_TRUE(game->Type(field, "无人应答"));
    ASSERT_TRUE(game->Settle());
    game->Frame();
    EXPECT_EQ(PlayerDatas::playerNickname, old);
    EXPECT_EQ(InputText(field), old);
    // The first error panel was closed above, so this one belongs to the nickname request.
    EXPECT_TRUE(game->SelectShowing());
    EXPECT_NE(game->PromptText(), RankingPanel::kChangedText);
}

// Stands outside the fixture because it needs a server that takes only version 4, while the game
// sends 3. The game is declared last and so is destroyed before its folder and server.
TEST(HubUpdate, AServerThatDemandsAnUpdateKeepsTheOldName) {
    Server server({4});
    fktest::TempDir save{"fk_hub_save_"};
    Game game(save.Path(), server.Base());
    ASSERT_TRUE(game.StartToHub());
    // The start-up upload already met the demand.
    ASSERT_TRUE(game.SelectShowing());
    // rfind with position 0 gives 0 only when the text begins with the prompt, so anything may
    // follow it.
    EXPECT_EQ(game.SelectText().rfind(WebController::kUpdatePromptText, 0), 0u);
    game.App().PressKey(SDLK_ESCAPE);
    game.Frames(2);
    ASSERT_FALSE(game.SelectShowing());

    const std::string old = PlayerDatas::playerNickname;
    ASSERT_TRUE(game.Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    ASSERT_TRUE(game.Settle());
    // Opening the board meets the demand again. That panel is closed here, so the one expected at
    // the end can only come from the nickname request.
    game.App().PressKey(SDLK_ESCAPE);
    game.Frames(2);
    const std::string field = "RankingPanel/Nickname/InputField";
    game.App().Root().Find(field)->GetComponent<engine::InputField>()->SetText("");
    ASSERT_TRUE(game.Type(field, "新版本的我"));
    ASSERT_TRUE(game.Settle());
    game.Frame();
    EXPECT_EQ(PlayerDatas::playerNickname, old);
    EXPECT_EQ(game.App().Root().Find(field)->GetComponent<engine::InputField>()->GetText(), old);
    EXPECT_TRUE(game.SelectShowing());
    EXPECT_EQ(game.SelectText().rfind(WebController::kUpdatePromptText, 0), 0u);
    EXPECT_NE(game.PromptText(), RankingPanel::kChangedText);
}

TEST_F(HubTest, NicknameChecksBeforeSendingKeepTheirOrderAndTexts) {
    ASSERT_TRUE(game->Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    ASSERT_TRUE(game->Settle());
    const std::string old = PlayerDatas::playerNickname;
    const std::string field = "RankingPanel/Nickname/InputField";
    auto* input = game->App().Root().Find(field)->GetComponent<engine::InputField>();
    ASSERT_FALSE(GameDatas::pingBiCiList.empty());
    const std::string banned = GameDatas::pingBiCiList.front();
    // The accepted name comes last because it replaces the stored one, and the rows before it
    // expect the old name. The limit counts characters, not bytes: 15 Chinese characters take 45
    // bytes in UTF-8 and still pass. The blocked-word text asks GetPingBiCi for the word, as the
    // list may match another one in the same name first.
    const struct {
        const char* name;
        std::string typed;
        std::string prompt;  // "" none
        bool sent;
    } cases[] = {
        {"the same name", old, "", false},
        {"empty", "", RankingPanel::kEmptyNameText, false},
        {"16 characters", "一二三四五六七八九十一二三四五六", "长度不能超过15个字符！", false},
        {"a blocked word", "勇士" + banned, "姓名不能包含" + GameCore::GetPingBiCi("勇士" + banned), false},
        {"15 characters", "一二三四五六七八九十一二三四五", RankingPanel::kChangedText, true},
    };
    for (const auto& c : cases) {
        // Sets the whole text at once, so Enter alone ends the edit with exactly this name.
        input->SetText(c.typed);
        // Focus, then end the edit with Enter (typing nothing more).
        ASSERT_TRUE(game->Tap(field));
        game->App().PressKey(SDLK_RETURN);
        game->Frames(2);
        // Returns at once for the names that are stopped before sending.
        ASSERT_TRUE(game->Settle());
        EXPECT_EQ(game->PromptText(), c.prompt) << c.name;
        // Without this wait, a prompt left from one row could be read as the answer to the next.
        game->Frames(120);  // the prompt floats away
        EXPECT_EQ(PlayerDatas::playerNickname, c.sent ? c.typed : old) << c.name;
    }
}

}  // namespace
