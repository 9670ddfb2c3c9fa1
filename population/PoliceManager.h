// The wanted level. Every death of a pedestrian or an officer is a crime; every third crime raises a
// star, up to five, and each new star sends officers from the pool (3, 6, 9, 8 and 8), on top of
// those already chasing. There is no line of sight: the level is the count of deaths since the last
// chase ended.
//
// Every frame of a chase the nearest officer's path distance (its agent's remaining distance, the
// officer making for the player) decides what the HUD's timers do: below 7 m on foot or 9 m in a
// car the arrest timer runs, beyond escapeDistanceThreshold the escape timer runs, and at 175 m the
// player has got away at once. A chase ends by Escaped (the escape timer, every officer lost, or an
// activity that declares it) or by Arrested (the arrest timer, or any death of the player); both
// clear the crimes and return every officer, alive or lying where it fell, to the pool.
//
// Arrested deals the arrest's 100 damage, and the player's death path calls Arrested again from
// within it: every step tolerates running twice.
#pragma once

#include <vector>

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerHooks.h"
#include "population/PopulationHooks.h"

namespace sb {

class PlayerController;
class PoliceBotController;

class PoliceManager : public Component, public ICrimeCounter, public IPoliceArrest {
public:
    // The instance, set at creation (the last one made wins) and cleared when it goes.
    static inline PoliceManager* I = nullptr;

    static constexpr int kCrimesPerStar = 3;
    static constexpr int kMaxStars = 5;
    static constexpr float kArrestDistanceOnFoot = 7;  // metres of path
    static constexpr float kArrestDistanceInCar = 9;
    static constexpr float kLostDistance = 175;        // metres of path: the officers have lost the player
    static constexpr int kArrestDamage = 100;
    // Officers join the chase on the diagonal to the player's +x/+z side, this far along each axis.
    static constexpr float kSpawnMin = 9, kSpawnMax = 15;
    // How far from that spot an officer is put on the nearest walkable ground (out of a building,
    // off the water).
    static constexpr float kSpawnReach = 40;

    int deadCount = 0;                           // crimes since the last chase ended
    Ref<GameObject> policeTemplate;              // not used: officers come from PoliceBotPool
    std::vector<Ref<GameObject>> polices;        // the chasing officers, alive and active
    int starCount = 0;                           // deadCount / 3, as the HUD shows it
    Ref<GameObject> player;                      // not used: the player is PlayerController::I
    bool isWanted = false;                       // a chase is on
    bool isEscaped = false;                      // the last chase is over; officers stand idle
    float arrestDistanceThreshold = 10;          // metres of path; 7 or 9 during a chase
    float escapeDistanceThreshold = 30;          // metres of path
    Ref<GameObject> drivingControls;             // the car's on-screen controls, hidden on arrest
    std::vector<Ref<GameObject>> policeToRemove; // officers dead in this chase, lying where they fell
    // Runtime: the nearest officer's metres of path at the last frame of a chase that measured it, -1
    // when none did (no chase, or the nearest officer still standing before it sets off).
    float nearestPathDistance = -1;

    // Officers the star `star` sends (0 for a star that sends none).
    static int OfficersForStar(int star);

    void IncreaseCrime() override;
    void CheckWantedLevel(int star);
    void SpawnPolice(int amount, PlayerController* playerTransform);
    void CheckEscape();
    // The officer nearest to the player in a straight line, or nullptr; the first in the list wins a tie.
    GameObject* FindNearestPolice() const;
    void Escaped();
    void Arrested() override;
    void RemovePolice();
    void AddToPoliceToRemove(PoliceBotController* police);
    void RemoveAllPolices();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    int _nextSlot = 0;  // the place round the player the next officer of this chase takes
};

void RegisterPoliceManagerTypes();

}  // namespace sb
