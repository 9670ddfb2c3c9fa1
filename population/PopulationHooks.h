// Calls from the city's people into parts of the game built on top of them: the money pack a body
// drops, the wanted level and its part of the HUD, the quests (the kill quest, the Lilly quest, the
// quest chain) and the fight club.
//
// Each target implements a small interface below. A scene singleton registers itself in
// PopulationHooks at creation (`PopulationHooks::policeManager.Set(this)`) and clears itself when it
// goes; per-object targets (a money pack, a kill quest, Lilly's quest controller, a fighter) are
// found on their objects by interface. An empty hook makes the call do nothing, and what a pedestrian
// does itself never depends on what a hook does.
#pragma once

#include "player/InterfaceRef.h"

namespace sb {

// The pick-up a pedestrian carries hidden and drops where it dies (MoneyPack).
class IMoneyPack {
public:
    virtual ~IMoneyPack() = default;
    // Back where it lay when the run started; called on the pedestrian's revival.
    virtual void ResetThis() = 0;
};

// The wanted level (PoliceManager): every killing of a pedestrian counts as a crime.
class ICrimeCounter {
public:
    virtual ~ICrimeCounter() = default;
    virtual void IncreaseCrime() = 0;
};

// The wanted level's side of the HUD (UiManagerVelk): the stars, and the arrest and escape panels
// with their timers, which end a chase by calling the wanted level's Arrested or Escaped.
class IWantedHud {
public:
    virtual ~IWantedHud() = default;
    // Shows the first `starCount` stars and hides the rest.
    virtual void UpdateStarImages(int starCount) = 0;
    // Every frame an officer is close: the arrest panel shows and its timer runs.
    virtual void Arresting() = 0;
    // Every frame the officers are far: the escape panel shows and its timer runs down.
    virtual void Escaping() = 0;
    // The chase is over: both panels hidden, the stars cleared, the timers back at their start.
    virtual void Escaped(bool arrested) = 0;
    virtual GameObject* arresting() = 0;
    virtual GameObject* escaping() = 0;
};

// A kill quest (QuestKill), set on the pedestrians it spawns: told of each one killed by damage.
class IQuestKill {
public:
    virtual ~IQuestKill() = default;
    virtual void QuestProgress() = 0;
};

// The quest chain (QuestManager).
class IQuestChain {
public:
    virtual ~IQuestChain() = default;
    // CompleteQuest of the quest at the current quest index.
    virtual void CompleteCurrentQuest() = 0;
};

// The Lilly quest's controller (QuestLillyController), a child of the Lilly pedestrian: running her
// over completes the current quest, once.
class ILillyQuest {
public:
    virtual ~ILillyQuest() = default;
    virtual bool IsCompleted() const = 0;
    virtual void MarkCompleted() = 0;
};

// The fight club (FightClubManager).
class IFightClub {
public:
    virtual ~IFightClub() = default;
    virtual bool IsFightStarted() const = 0;
};

// The fight club's opponent (FighterController), hurt by the player's slap during a fight.
class IFighter {
public:
    virtual ~IFighter() = default;
    virtual void Damage() = 0;
};

// The scene singletons the people call.
struct PopulationHooks {
    static inline InterfaceRef<ICrimeCounter> policeManager;
    static inline InterfaceRef<IWantedHud> wantedHud;
    static inline InterfaceRef<IQuestChain> questManager;
    static inline InterfaceRef<IFightClub> fightClubManager;
};

}  // namespace sb
