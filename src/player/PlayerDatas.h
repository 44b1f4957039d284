// PlayerDatas: the single live copy of the player's state and its storage in the key-value store.
//
// Bind a store first (SetStore), then ReadPlayerDatas(slot) at start-up. Every Save... writes its
// one key and calls store.Save(): outside a CommitScope that makes the write durable at once; inside
// one (the rules open one per rule) the writes of the scope reach the disk together at its end.
//
// Reading is all or nothing: ReadPlayerDatas parses every part before it changes anything, so a
// damaged key throws PlayerDataError (naming the part) with the live records and the store exactly
// as they were. The defaults of a brand-new player are written only after a successful read of a
// save that was never started (no new-player marker), all in one commit; a started save only gets
// its user identity made again if that key was lost, so the identity stays stable from then on.
//
// Saving before a store is bound or a slot is read (saveKeys empty) is a programming error and
// throws std::logic_error. Tests may bind a store and set saveKeys.emplace(slot) without a read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "data/OrderedMap.h"
#include "data/Scrambled.h"
#include "player/DateTime.h"
#include "player/PlayerRecords.h"
#include "player/SaveKeys.h"

namespace platform {
class KeyValueStore;
}

// A saved part that cannot be read. part() is the key name ("playerHeroDatasKey"); what() is a
// message for the log and the error prompt that names the part and what is wrong with it.
class PlayerDataError : public std::runtime_error {
public:
    PlayerDataError(std::string part, const std::string& problem);
    const std::string& part() const { return part_; }

private:
    std::string part_;
};

class PlayerDatas {
public:
    // ---- the records --------------------------------------------------------------------------
    static std::optional<PlayerSetData> playerSetData;  // read by ReadPlayerSetData
    static std::optional<SaveKeys> saveKeys;             // set by ReadPlayerDatas
    static std::optional<UserDatas> userDatas;
    static enGuide currentGuide;
    static Scrambled<int, 1> playerLevel_;
    static Scrambled<int, 0> playerExp_;
    static std::string playerNickname;
    static std::vector<std::shared_ptr<PlayerHeroData>> playerHeroDataList;            // acquisition order
    static std::vector<std::shared_ptr<PlayerEquipmentData>> playerEquipmentDataList;  // acquisition order
    static OrderedMap<int, std::shared_ptr<PlayerItemData>> playerOrdinaryItemDatas;   // item id -> stack
    static OrderedMap<int, PlayerLevelData> playerLevelDatas;
    static std::optional<PlayerShopData> playerShopData;
    static std::optional<PlayerCallHeroData> playerCallHeroData;
    static std::optional<PlayerTaskData> playerTaskData;
    static std::optional<PlayerStatisticsData> playerStatisticsData;
    static OrderedMap<enDungeonsType, PlayerDungeonsData> playerDungonsDatas;
    static OrderedMap<int, PlayerTalentData> playerTalentDatas;
    static OrderedMap<int, PlayerTowerData> playerTowerDatas;
    static int assignmentHeroDungeonsId;
    static bool isNewPlayerData;

    static int playerLevel() { return playerLevel_.get(); }
    static void set_playerLevel(int v) { playerLevel_.set(v); }
    static int playerExp() { return playerExp_.get(); }
    static void set_playerExp(int v) { playerExp_.set(v); }

    // ---- the store ------------------------------------------------------------------------------
    static void SetStore(platform::KeyValueStore* store);
    static platform::KeyValueStore* Store();  // nullptr until set

    // ---- hooks (set by the components that land later; empty means "do nothing") ----------------
    // Called at the end of a successful ReadPlayerDatas, in this order: the rules start their
    // periodic timer routine, then the server link uploads the player summary.
    static std::function<void()> onStartTimer;
    static std::function<void()> onUploadPlayerData;
    // The device's unique identifier; the shell points it at platform::DeviceUniqueIdentifier.
    // Empty hook: the empty text (tests never touch the machine's identifier file).
    static std::function<std::string()> deviceIdentifier;
    // The device's local wall clock with its millisecond (0-999), for the user identifier. Empty
    // hook: the system clock.
    struct LocalTime {
        DateTime dateTime;
        int millisecond = 0;
    };
    static std::function<LocalTime()> localClock;

    // ---- reading --------------------------------------------------------------------------------
    // Reads every part of the save slot (throws PlayerDataError on a damaged part, changing
    // nothing), writes the new-player defaults and the new-player marker in one commit, then calls
    // onStartTimer and onUploadPlayerData.
    static void ReadPlayerDatas(int saveId);
    // One part each, for callers that need to re-read a single part. A damaged value throws
    // PlayerDataError and leaves that part as it was. Like the full read, ReadUserDatas,
    // ReadPlayerCallHeroData and ReadPlayerTowerDatas save the defaults they make for an absent key.
    static void ReadIsNewPlayerData();
    static void ReadGuide();
    static void ReadUserDatas();
    static void ReadPlayerLevel();
    static void ReadPlayerNickname();
    static void ReadPlayerExp();
    static void ReadPlayerHeroDatas();
    static void ReadPlayerEquipmentDatas();
    static void ReadPlayerOrdinaryItemDatas();
    static void ReadPlayerLevelDatas();
    static void ReadPlayerShopData();
    static void ReadPlayerCallHeroData();
    static void ReadPlayerTaskData();
    static void ReadPlayerStatisticsData();
    static void ReadPlayerDungeonsDatas();
    static void ReadPlayerTalentDatas();
    static void ReadPlayerTowerDatas();
    static void ReadAssignmentHeroDungeonsIdDatas();
    // Clears every record back to its state before any read (tests, switching slots).
    static void ResetPlayerDatas();

    // Settings, shared by all slots, under "playerSetSaveKey". A damaged value throws
    // PlayerDataError; an absent one gives the defaults (not saved).
    static void ReadPlayerSetData();
    static void SavePlayerSetData();
    static constexpr const char* playerSetSaveKey = "playerSetSaveKey";

    // Next bag number (0 on a new save); stores the number after it without a flush of its own (the
    // save of the list that receives the new record follows and flushes it). Never answers a number
    // an owned hero already has, even when the stored counter was lost.
    static int GetNewBagPosnr();

    // The user identifier: MD5 of the device identifier, the local date-time in the general form,
    // ":", the millisecond, ":" and a random number in [0, 9999999).
    static std::string MakeUserIdentifier();
    // The platform bridge's identifier under "userIdentifierKey" (outside the save slots): made with
    // MakeUserIdentifier and saved at once when the store has none; returns the stored one.
    static constexpr const char* userIdentifierKey = "userIdentifierKey";
    static std::string EnsureUserIdentifierKey();

    // Talent gains of the owned talents that apply to heroes of the unit type (melee heroes take
    // MeleeDamage, MeleeDefense and Melee talents; ranged ones LongDamage, LongDefense and Long),
    // summed per gain type. Hero attributes use it; GameCore::GetTalentGainHeroAttributes answers it.
    static OrderedMap<enTalentGainType, float> GetTalentGainHeroAttributes(enBattleUnitType battleUnitType);

    // ---- writing (each writes its key and saves the store) -----------------------------------------
    static void SaveIsNotNewPlayerData();
    static void SaveUserDatas();
    static void SaveGuide();
    static void SavePlayerLevel();
    static void SavePlayeExp();
    static void SavePlayerNickname();
    static void SavePlayerHeroDatas();
    static void SavePlayerEquipmentDatas();
    static void SavePlayerOrdinaryItemDatas();
    static void SavePlayerLevelDatas();
    static void SavePlayerShopData();
    static void SavePlayerCallHeroData();
    static void SavePlayerTaskData();
    static void SavePlayerStatisticsData();
    static void SavePlayerDungeonsDatas();
    static void SavePlayerTalentDatas();
    static void SavePlayerTowerDatas();
    static void SaveAssignmentHeroDungeonsIdDatas();

    // ---- line texts of the collections (what the Save... functions store) --------------------------
    static std::string PlayerHeroDatasText();
    static std::string PlayerEquipmentDatasText();
};
