/*
 * Fills the store keys of one save slot at construction, each by hashing a fixed name joined to
 * the slot's suffix.
 */
#include "player/SaveKeys.h"

#include "data/CommonFunctions.h"

SaveKeys::SaveKeys(int saveId) : saveId(saveId) {
    // Slot 2 gives "_2", so guideKey becomes the digest of "guideKey_2".
    const std::string suffix = "_" + std::to_string(saveId);
    auto key = [&suffix](const char* name) { return CommonFunctions::MD5Code(std::string(name) + suffix); };
    userDatasKey = key("userDatasKey");
    guideKey = key("guideKey");
    playerLevelKey = key("playerLevelKey");
    playerExpKey = key("playerExpKey");
    playerNicknameKey = key("playerNicknameKey");
    currentBagPosnrKey = key("currentBagPosnrKey");
    playerHeroDatasKey = key("playerHeroDatasKey");
    playerEquipmentDatasKey = key("playerEquipmentDatasKey");
    playerOrdinaryItemDatasKey = key("playerOrdinaryItemDatasKey");
    playerLevelDatasKey = key("playerLevelDatasKey");
    playerShopDataKey = key("playerShopDataKey");
    playerCallHeroDataKey = key("playerCallHeroDataKey");
    playerTaskDataKey = key("playerTaskDataKey");
    playerStatisticsDataKey = key("playerStatisticsDataKey");
    // The spelling inside the quotes is part of the hashed text: changing it yields another key,
    // and data stored under the former one is no longer found.
    playerDungonsDatasKey = key("playerDungonsDatasKey");
    playerTalentDatasKey = key("playerTalentDatasKey");
    playerTowerDatasKey = key("playerTowerDatasKey");
    assignmentHeroDungeonsIdDatasKey = key("assignmentHeroDungeonsIdDatasKey");
    newPlayerDataKey = key("newPlayerDataKey");
}
