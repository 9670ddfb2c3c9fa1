// Calls from the HUD into parts of the game built on top of it: the rewarded videos, the progression
// analytics and the quest chain's current quest.
//
// Each target registers itself in HudHooks at creation (`HudHooks::adManager.Set(this)`) and clears
// itself when it goes. An empty hook makes the call do nothing, and what the HUD shows itself never
// depends on what a hook does.
#pragma once

#include <string_view>

#include "player/InterfaceRef.h"

namespace sb {

// The rewarded videos (AdManager): a request by reward key; the reward arrives later, when the video
// has been watched, through the reward's own handler.
class IRewardedVideos {
public:
    virtual ~IRewardedVideos() = default;
    virtual void RequestRewarded(std::string_view rewardKey) = 0;
};

// The progression analytics: one named event.
class IProgressionEvents {
public:
    virtual ~IProgressionEvents() = default;
    virtual void SendProgressionEvent(std::string_view name) = 0;
};

// The quest chain (QuestManager): the rewards of the quest at the current quest index.
class IQuestRewards {
public:
    virtual ~IQuestRewards() = default;
    virtual int CurrentQuestReward() const = 0;
    virtual int CurrentRespectPoint() const = 0;
};

struct HudHooks {
    static inline InterfaceRef<IRewardedVideos> adManager;
    static inline InterfaceRef<IProgressionEvents> analytics;
    static inline InterfaceRef<IQuestRewards> questManager;
};

}  // namespace sb
