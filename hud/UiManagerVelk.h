// The game scene's HUD controller: it holds every HUD widget the game logic switches and the small
// operations the rest of the game calls when something happens (the wanted level and its timers, cars
// and nitro, selfie and dance mode, the phone, quests, the fight club, the rifle offer). Its only own
// state is inCar; everything else lives in the widgets. Scene singleton: the last one made wins.
//
// The arrest timer counts seconds of closeness up to 25 and then arrests the player through the police;
// the escape timer counts the seconds left down from 25 and lets the player get away at 0. Either end
// leaves them at 1 and 24, so the next chase starts a second into each.
#pragma once

#include <vector>

#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "player/PlayerHooks.h"
#include "population/PopulationHooks.h"
#include "vehicles/DrivingHooks.h"

namespace sb {

class UiManagerVelk : public Component, public IWantedHud, public IPlayerHud, public ICarHud, public IRespawnHud {
public:
    static inline UiManagerVelk* I = nullptr;

    static constexpr float kArrestSeconds = 25;
    static constexpr float kEscapeSeconds = 25;
    static constexpr float kFullNitro = 500;
    static constexpr int kNitroRefillPrice = 150;  // dollars
    static constexpr float kPhoneOpenY = 370;      // canvas units, the phone's local height
    static constexpr float kPhoneClosedY = -548;

    std::vector<Ref<Image>> starImages;  // left to right
    Ref<Text> arrestText;
    Ref<Text> escapeText;
    Ref<Slider> arrestTimerSlider;  // seconds of closeness, up to 25
    Ref<Slider> escapeTimerSlider;  // seconds left, down from 25
    // The arrest and escape panels, authored as "arresting" and "escaping" (those names are the
    // wanted level's getters here).
    Ref<GameObject> arrestingPanel;
    Ref<GameObject> escapingPanel;
    // The on-foot controls. A list, not one panel: they sit straight on the HUD canvas, where scripts
    // and the other HUD parts find them by path.
    std::vector<Ref<GameObject>> playerHuds;
    Ref<Button> carButton;
    Ref<Button> carOutButton;
    Ref<GameObject> escaped;  // badge, at scale 0 until a getaway
    std::vector<Ref<GameObject>> selfieModeObjects;
    Ref<GameObject> phonePanel;
    Ref<GameObject> phoneButton;
    Ref<GameObject> gameUi;
    Ref<GameObject> danceOn;
    Ref<GameObject> danceOff;
    Ref<Button> selfieButton;
    Ref<GameObject> minimapPlayerIcon;  // a world object, re-parented to the car while driving
    Ref<GameObject> minimapIcon;
    Ref<GameObject> questCompletePanel;
    Ref<Text> questRewardTxt;
    Ref<GameObject> questLocationButton;
    Ref<GameObject> questTipPanel;
    Ref<Text> questTipTxt;
    Ref<Text> respectPointTxt;
    Ref<GameObject> rifleRwPanel;
    Ref<GameObject> phoneGunShopNotAvailable;
    Ref<Button> gunShopButton;
    bool inCar = false;
    Ref<GameObject> vehicleControlPanel;
    Ref<GameObject> destinationReached;  // badge
    Ref<GameObject> ri;                  // authored, not read
    Ref<GameObject> gunShopTry;          // authored, not read
    Ref<GameObject> fightClubButton;
    Ref<Text> countDownText;
    std::vector<Ref<GameObject>> fightClubObjects;
    Ref<GameObject> fightEndPanel;
    Ref<Text> fightEndText;
    Ref<GameObject> fillNoSButton;
    Ref<Slider> nosSlider;  // 0..1
    Ref<GameObject> nosPanel;
    Ref<GameObject> nosButton;
    Ref<Button> GetAmmoButton;  // authored, not read
    Ref<GameObject> sniperTxt;
    Ref<GameObject> sniperImage;
    Ref<GameObject> ammoImage;

    // ---- The wanted level ----
    void UpdateStarImages(int starCount) override;
    void Arresting() override;
    void Escaping() override;
    void Escaped(bool arrested) override;
    void UpdateArrestTimerSlider();
    void UpdateEscapeTimerSlider();
    void OnEscaped();

    // ---- Selfie and dance mode ----
    void SelfieModeOn() override;
    void SelfieModeOff() override;

    // ---- The rifle offer ----
    void GetWeaponRifleRw();
    void RwRifle();

    // ---- The fight club ----
    void SetFightUi();
    void ResetFightUi();
    Routine AnimatCountDownText();

    // ---- Cars and nitro ----
    void UpdateNosSlider(float NoS) override;
    // isMoney: 150 dollars for a full tank, or a warning when the balance falls short; otherwise a
    // rewarded video, whose reward fills it.
    void FillNos(bool isMoney);
    void IsInCar(bool isCar);
    // The driving controls give way to the big map while it is open.
    void VehicleCanvasToMap(bool IsVisibled);
    void OnPlayerCarIn() override;
    void OnPlayerCarOut() override;

    // ---- The phone ----
    void OnClickPhonePanel();
    void OnClosePhonePanel();

    // ---- Quests ----
    void OnDestinationReached();
    void OnQuestCompleted();
    void SetCurrentQuest();
    void CancelCurrentQuest();

    void SetThis();

    // ---- Hooks ----
    GameObject* arresting() override { return arrestingPanel.Get(); }
    GameObject* escaping() override { return escapingPanel.Get(); }
    Button* GetCarButton() override { return carButton.Get(); }
    Button* GetCarOutButton() override { return carOutButton.Get(); }
    void ShowPlayerHuds(bool shown) override;
    GameObject* GetFillNoSButton() override { return fillNoSButton.Get(); }
    GameObject* GetNosButton() override { return nosButton.Get(); }
    GameObject* GetPhonePanel() override { return phonePanel.Get(); }
    GameObject* GetPhoneButton() override { return phoneButton.Get(); }
    GameObject* GetGameUi() override { return gameUi.Get(); }
    GameObject* GetDanceOn() override { return danceOn.Get(); }
    GameObject* GetDanceOff() override { return danceOff.Get(); }
    Button* GetSelfieButton() override { return selfieButton.Get(); }
    void SetInCar(bool isCar) override { IsInCar(isCar); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    struct BadgePop {
        Ref<GameObject> badge;
        float growSeconds = 0;
        Ease growEase = Ease::Linear;
        float shakeSeconds = 0, shakeStrength = 0;
        float holdSeconds = 0;
        void Play();
        void Shrink();
    };
    RoutineHandle _countDown;
    BadgePop _escapedPop, _destinationPop, _questCompletePop;
};

void RegisterUiManagerVelkTypes();

}  // namespace sb
