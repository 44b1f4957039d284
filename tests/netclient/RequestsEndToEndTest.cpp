// The three signed requests against the real server and a scripted one, the game headless.
#include <gtest/gtest.h>

#include "NetClientFixture.h"
#include "net/Envelope.h"
#include "net/WebController.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/DialogController.h"
#include "shell/PanelAccess.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/StartUp.h"

namespace {

using nc::FakeServer;
using nc::Game;
using nc::RealServer;

// Drives the game from its first frame to the Running stage, then lets the network go quiet so
// that the start-up's own upload is answered before a test sends anything itself. A failed ASSERT
// in here leaves only this helper, and the calling test still goes on.
void StartUp(Game& game) {
    game.Frame();
    // The consent question must be answered before start-up continues. The panel may be absent or
    // hidden, so both are checked first.
    if (auto* panel = FindPanel<PrivacyPolicyPanel>(); panel != nullptr && panel->IsShowing()) panel->OnButtonClick(1);
    ASSERT_TRUE(game.RunUntil([&] { return game.Manager().Stage() == StartUpStage::Running; }));
    ASSERT_TRUE(game.Settle());  // the upload made by the player-state read
}

TEST(RequestsEndToEnd, UploadLeaderboardAndNicknameRoundTrip) {
    RealServer server;
    Game game(server.Base());
    StartUp(game);
    ASSERT_FALSE(game.SelectShowing());
    const std::string userId = PlayerDatas::userDatas->userId;
    // Built from the same player state that start-up uploaded and not sent, so it supplies the
    // values the server's answer should repeat. The dereference needs a loaded player state, which
    // StartUp has provided.
    const UploadPlayerDataRequest uploaded = *MakeUploadPlayerDataRequest();

    WebController::SendGetRankingRequest();
    ASSERT_TRUE(game.Settle());
    // Each leaderboard answer adds one entry to rankings, and the upload added none. Index 0 is
    // therefore this request's answer and index 1 will be the nickname's.
    ASSERT_EQ(game.rankings.size(), 1u);
    EXPECT_EQ(game.rankings[0].selfRank, 1);
    EXPECT_EQ(game.rankings[0].selfSumZhanLi, uploaded.sumZhanLi);
    EXPECT_EQ(game.rankings[0].selfBattleZhanLi, uploaded.battleZhanLi);
    EXPECT_EQ(game.rankings[0].selfPassLevel, uploaded.passLevel);

    // A Chinese nickname survives the envelope; the answer is the leaderboard again.
    WebController::SendChangeNicknameRequest("霜原骑士");
    ASSERT_TRUE(game.Settle());
    ASSERT_EQ(game.rankings.size(), 2u);
    ASSERT_FALSE(game.rankings[1].rankingDataItems.empty());
    EXPECT_EQ(game.rankings[1].rankingDataItems[0].nickname, "霜原骑士");
    // Asks the server's own table as well, so the new name is proved to be stored and not merely
    // echoed in the answer.
    EXPECT_EQ(server.Ranking(userId)->rankingDataItems[0].nickname, "霜原骑士");
    EXPECT_FALSE(game.SelectShowing());

    // The rules' upload goes through the same link.
    PlayerDatas::playerNickname = "白骑士";
    GameCore::Services().UploadPlayerData();
    ASSERT_TRUE(game.Settle());
    // The upload carries playerNickname too, so it replaces the name that the nickname request had
    // set.
    EXPECT_EQ(server.Ranking(userId)->rankingDataItems[0].nickname, "白骑士");
    // The rules' store-review request makes the rating receiver (nothing is shown).
    GameCore::Services().RequestStoreReview();
    ASSERT_NE(DialogController::currentDialogController, nullptr);
    EXPECT_EQ(DialogController::currentDialogController->Owner()->Name(), DialogController::kRateObjectName);
}

TEST(RequestsEndToEnd, AWrongDigestIsRefusedAndOnlyTheLeaderboardSaysSo) {
    // Version 3 stays on the accepted list, so the digest is the one thing wrong with these
    // requests.
    RealServer server({3}, nc::kOtherKey);  // the server checks with another key
    Game game(server.Base());
    StartUp(game);
    // The upload at start-up was refused (400) without a word to the player.
    EXPECT_FALSE(game.SelectShowing());

    WebController::SendGetRankingRequest();
    ASSERT_TRUE(game.Settle());
    // The refused answer must not reach the leaderboard handler; the player gets the message panel
    // instead.
    EXPECT_TRUE(game.rankings.empty());
    ASSERT_TRUE(game.SelectShowing());
    EXPECT_EQ(game.SelectText(), WebController::kCommunicationErrorText);
    EXPECT_EQ(game.SelectButton(0), "确  定");
    game.TapSelectBackground();  // the background closes it
    EXPECT_FALSE(game.SelectShowing());
}

TEST(RequestsEndToEnd, ABadVersionGetsTheUpdatePromptForUploadsAndLeaderboards) {
    RealServer server({4});  // version 3 is no longer accepted
    Game game(server.Base());
    StartUp(game);
    // The fixed prompt text comes first, followed by the server's list of changes with its \r\n
    // line break kept as sent.
    const std::string expected = std::string(WebController::kUpdatePromptText) + "1. 新的战神\r\n2. 修正";
    // The upload of the start-up got the update answer.
    ASSERT_TRUE(game.SelectShowing());
    EXPECT_EQ(game.SelectText(), expected);
    EXPECT_EQ(game.SelectButton(0), "更  新");
    // The update button opens the download address, which the fixture records in openedUrls
    // instead of starting a browser.
    game.PressSelect(0);
    EXPECT_EQ(game.openedUrls, std::vector<std::string>{"https://frostknight.example.com/download"});

    WebController::SendGetRankingRequest();
    ASSERT_TRUE(game.Settle());
    ASSERT_TRUE(game.SelectShowing());
    EXPECT_EQ(game.SelectText(), expected);
    EXPECT_TRUE(game.rankings.empty());  // nothing else is done with the answer
    game.TapSelectBackground();
    EXPECT_FALSE(game.SelectShowing());
}

TEST(RequestsEndToEnd, TheRequestIsASignedFormInFieldOrder) {
    FakeServer fake;
    // A correctly signed base record is enough of an answer here, because the test looks only at
    // the body that was sent.
    fake.Set("/WebServer.aspx", {200, WriteResponse(WebDataBase().ToJson(), nc::kKey)});
    Game game(fake.Base());
    // The space, & and = have a meaning of their own in a form body. Unless they are escaped, the
    // nickname would split the data field or add another one.
    WebController::SendChangeNicknameRequest("白骑士 & =");
    ASSERT_TRUE(game.Settle());
    // Parsed with the server's own reader. Items() keeps the order of the body, so the indexes
    // below check the order of the fields as well as their values.
    const auto form = ServerCommonDefine::PostInput(fake.LastBody("/WebServer.aspx"));
    ASSERT_TRUE(form.has_value());
    ASSERT_EQ(form->size(), 4u);
    EXPECT_EQ(form->Items()[0], (FormFields::Field{"requestType", "2"}));
    EXPECT_EQ(form->Items()[1], (FormFields::Field{"version", "3"}));
    EXPECT_EQ(form->Items()[2].first, "data");
    EXPECT_EQ(form->Items()[3].first, "check");
    EXPECT_TRUE(ServerCommonDefine::CheckMd5Code(*form, nc::kKey));
    const auto message = ChangeNicknameRequest::FromJson(*form->Find("data"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->nickname, "白骑士 & =");
    // The type travels in the form's requestType field, here "2"; the copy inside the JSON message
    // stays at -1.
    EXPECT_EQ(message->requestOrResponseType, -1);
}

TEST(RequestsEndToEnd, UnreadableAnswersAreCommunicationErrorsForTheLeaderboardOnly) {
    RankingDataResponse good;
    good.selfRank = 7;
    const std::string goodJson = good.ToJson();
    // The same valid envelope is used for the status 500 case, so there only the status can cause
    // the refusal.
    const std::string signedGood = WriteResponse(goodJson, nc::kKey);
    // A readable envelope has one data field and a check that is the MD5 of the data text followed
    // by the key. The cases break this one way at a time: wrong key, extra text before the data,
    // missing check, repeated field. "[1,2]" is signed correctly but is an array, so it fails only
    // when read as a leaderboard.
    const struct {
        const char* name;
        int status;
        std::string body;
    } cases[] = {
        {"malformed body", 200, "this is not an envelope"},
        {"repeated field", 200, "data=" + goodJson + "&data=" + goodJson},
        {"wrong check", 200, "data=" + goodJson + "&check=" + ServerCommonDefine::MD5Code(goodJson + nc::kOtherKey)},
        {"check over the wrong text", 200, "data=" + goodJson + "&check=" + ServerCommonDefine::MD5Code("data" + goodJson + nc::kKey)},
        {"no check", 200, "data=" + goodJson},
        {"empty body", 200, ""},
        {"not a leaderboard", 200, WriteResponse("[1,2]", nc::kKey)},
        {"server error", 500, signedGood},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and game for each case, so no open panel or collected ranking carries over
        // from the one before.
        FakeServer fake;
        fake.Set("/WebServer.aspx", {c.status, c.body});
        Game game(fake.Base());
        WebController::SendUploadPlayerDataRequest();  // no player state yet: nothing is sent
        WebController::SendGetRankingRequest();
        ASSERT_TRUE(game.Settle());
        EXPECT_TRUE(game.rankings.empty());
        ASSERT_TRUE(game.SelectShowing());
        EXPECT_EQ(game.SelectText(), WebController::kCommunicationErrorText);
        game.PressSelect(0);
        EXPECT_FALSE(game.SelectShowing());
    }
}

TEST(RequestsEndToEnd, AnUploadAnswerThatDoesNotReadIsIgnored) {
    RealServer server;
    FakeServer fake;  // outlives the game, whose connection to it is kept alive
    fake.Set("/WebServer.aspx", {200, "garbage"});
    Game game(server.Base());
    StartUp(game);
    // Redirected only after start-up has finished with the real server, so the upload below is the
    // single request that the scripted one receives.
    WebController::url = fake.Base();
    WebController::SendUploadPlayerDataRequest();
    ASSERT_TRUE(game.Settle());
    // Exactly one hit shows that the upload was really sent and that an unreadable answer does not
    // make the link send it again.
    EXPECT_EQ(fake.Hits("/WebServer.aspx"), 1);
    EXPECT_FALSE(game.SelectShowing());
}

TEST(RequestsEndToEnd, AnAnswerFollowedByBlankLinesAndAPageIsRead) {
    RankingDataResponse good;
    good.selfRank = 3;
    good.rankingDataItems.emplace_back("霜原", 100, 50);
    FakeServer fake;
    // The blank line before the envelope must be skipped and the page after it cut off. The page
    // holds "a=b&c" on purpose: read as part of the form, it would bring in extra fields.
    fake.Set("/WebServer.aspx",
             {200, "\r\n" + WriteResponse(good.ToJson(), nc::kKey) + "\r\n\r\n<!DOCTYPE html><html>a=b&c</html>"});
    Game game(fake.Base());
    WebController::SendGetRankingRequest();
    ASSERT_TRUE(game.Settle());
    ASSERT_EQ(game.rankings.size(), 1u);
    // Compares the whole record, so text leaking from the page into the last field would show up
    // here.
    EXPECT_EQ(game.rankings[0], good);
    EXPECT_FALSE(game.SelectShowing());
}

TEST(RequestsEndToEnd, ASummaryWithoutGoldOrFormationUploadsZeros) {
    RealServer server;
    Game game(server.Base());
    StartUp(game);
    PlayerDatas::playerOrdinaryItemDatas = {};
    // Position -1 takes a hero out of the formation. With every hero out, the battle sum has
    // nothing to add and must come to 0, while the request itself is still made.
    for (auto& hero : PlayerDatas::playerHeroDataList) hero->arrayingPositionId = -1;
    const auto request = MakeUploadPlayerDataRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->gold, 0);
    EXPECT_EQ(request->battleZhanLi, 0);
    EXPECT_EQ(request->userId, PlayerDatas::userDatas->userId);
    // The client leaves this date at the minimum value instead of filling in a time.
    EXPECT_EQ(request->lastUpdateDateTime, kWebDateTimeMin);
}

}  // namespace
