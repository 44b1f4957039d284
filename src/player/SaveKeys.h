// Store keys of one save slot: each the MD5 digest (32 upper-case hex digits) of the key name
// followed by "_" and the slot number, so the slots never share a key.
#pragma once

#include <string>

class SaveKeys {
public:
    explicit SaveKeys(int saveId);

    int GetSaveId() const { return saveId; }

    std::string userDatasKey;
    std::string guideKey;
    std::string playerLevelKey;
    std::string playerExpKey;
    std::string playerNicknameKey;
    std::string currentBagPosnrKey;
    std::string playerHeroDatasKey;
    std::string playerEquipmentDatasKey;
    std::string playerOrdinaryItemDatasKey;
    std::string playerLevelDatasKey;
    std::string playerShopDataKey;
    std::string playerCallHeroDataKey;
    std::string playerTaskDataKey;
    std::string playerStatisticsDataKey;
    std::string playerDungonsDatasKey;
    std::string playerTalentDatasKey;
    std::string playerTowerDatasKey;
    std::string assignmentHeroDungeonsIdDatasKey;
    std::string newPlayerDataKey;

private:
    int saveId = 0;
};
