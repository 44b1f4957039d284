#pragma once
// Small helpers the storeroom and the shops share.
#include <string>
#include <string_view>

#include "engine/Math.h"

class ItemData;

namespace inventory {

// How many of an item a grant of `count` really gives: a hero or a piece of equipment is granted once
// whatever the count, so a screen shows 1 for them.
int GrantedCount(int itemId, int count);

// The item's name colour (its quality colour; white for an unknown item).
engine::Color QualityColour(const ItemData* item);

// The one-button notice of the select panel (background tap closes it).
void Notice(std::string_view text);

// The message of an ad that was closed early / that could not be shown, as the ad screens show them.
void NoticeAdClosedEarly();
void NoticeNoAd();

}  // namespace inventory
