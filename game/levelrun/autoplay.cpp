#include "game/levelrun/autoplay.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider.h"
#include "engine/services/random.h"
#include "engine/ui/button.h"
#include "engine/ui/floating_joystick.h"
#include "game/core/game_manager.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_controller.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/road/environment_rf_controller.h"
#include "game/road/obstacle_controller.h"
#include "game/road/portal_controller.h"

namespace game {

namespace {

constexpr float kPressDelay = 1.0f;  // seconds a control is shown before it is tapped
constexpr float kRetryDelay = 2.0f;  // seconds after a tap that did not take before tapping again

// The runner phase.
constexpr float kLaneMin = -2.3f, kLaneMax = 2.3f;  // the road's width, as a player sees it
constexpr float kLaneStep = 0.05f;
constexpr float kBodyRadius = 0.35f;      // the runner's half width
constexpr float kHazardMargin = 0.2f;     // kept clear of a hazard's edge
constexpr float kGateMargin = 0.25f;      // kept inside a blue gate's posts
constexpr float kDodgeSeconds = 0.55f;    // a hazard this close in time must be clear of
constexpr float kPlanSeconds = 2.0f;      // a hazard this far ahead nudges the lane a little
constexpr float kGateSeconds = 1.2f;      // gates this close in time are steered for
constexpr float kLookAhead = 30.0f;       // units ahead that matter at all
constexpr float kJumpCaution = 16.0f;     // units before a trampoline where scenery is left whole
constexpr float kBurstRadius = 5.0f;      // units: how far a burst of cut scenery shoves the runner
constexpr double kScanSeconds = 0.1;      // between looks at the road ahead
constexpr float kInitialGain = 0.008f;    // runner units per pixel of drag, until measured
constexpr float kMaxStepSpeed = 24.0f;    // runner units of sideways travel asked per second
constexpr float kSidewaysSpeed = 8.0f;    // units/s the runner is counted on to cross the road at
// The drag closes the gap to the chosen lane with this time constant, and the measured
// forward speed and drag gain follow the runner with theirs, so the player acts alike at
// any frame rate.
constexpr float kCatchUpSeconds = 0.018f;
constexpr float kSpeedSmoothSeconds = 0.075f;
constexpr float kGainSmoothSeconds = 0.047f;
constexpr float kFingerHeight = 0.3f;     // of the screen height, where the finger rests
constexpr float kFingerEdge = 0.12f;      // of the screen width: the finger is lifted and put
                                          // back in the middle beyond this
constexpr float kDeadly = 1000.0f;

// The arena.
constexpr float kStickReach = 0.16f;    // of the screen width: the drag that deflects fully
constexpr float kLowHealth = 0.4f;      // of full health: back off below this
constexpr float kCrowdRadius = 5.0f;    // enemies this close count when backing off
constexpr float kCircleRadius = 6.5f;   // units about the arena's middle while circling
constexpr float kTooClose = 1.5f;       // units: an enemy this near the body is out of the saws' way
constexpr int kHuntBelow = 3;           // with this many left or fewer, each is hunted down
constexpr double kCircleSeconds = 5.0;  // circling without a kill this long turns to the hunt
constexpr double kSideSeconds = 3.0;    // a hunt without a kill this long swaps saws
constexpr double kSteerHoldSeconds = 0.5;  // a fight steering error lasts this long before the next
constexpr double kStickMissSeconds = 0.3;  // the stick not following the finger this long: lift, press again
constexpr float kStickAgreement = 0.7f;    // cosine: the stick points within about 45 degrees of the drag

// The fraction of the way a smoothed value moves towards a new reading in a frame of dt.
float Follow(float dt, float seconds) {
    return 1.0f - std::exp(-dt / seconds);
}

// A draw from the normal distribution of mean 0 and deviation 1 (Box-Muller: two draws).
float Normal(bz::RandomStream& random) {
    const float u1 = std::max(random.value(), 1e-7f);
    const float u2 = random.value();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

// Every button of the world, shown or not, in creation order: the bot looks for its
// controls every frame, and a walk over every component of the world to find them was a
// tenth of a headless level. Buttons come with the scene (no template carries one), so the
// list is gathered at each scene and again, at most once a second, when objects have come
// or gone.
class ButtonList {
public:
    void Clear() {
        buttons_.clear();
        objectCount_ = static_cast<size_t>(-1);
    }

    // The active, interactable button of this name, or null.
    bz::Button* Find(bz::World& world, std::string_view name, double time) {
        if (world.objectCount() != objectCount_ && (time - gatheredAt_ >= 1.0 || time < gatheredAt_ || buttons_.empty()))
            Gather(world, time);
        for (const bz::Ref<bz::Button>& ref : buttons_) {
            bz::Button* b = ref.get();
            if (b && !b->destroyed() && b->gameObject()->activeInHierarchy() && b->interactable &&
                b->gameObject()->name() == name)
                return b;
        }
        return nullptr;
    }

private:
    void Gather(bz::World& world, double time) {
        buttons_.clear();
        std::vector<bz::Button*> found;
        for (bz::GameObject* go : world.AllObjects()) {
            found.clear();
            go->GetComponents(found);
            for (bz::Button* b : found) buttons_.emplace_back(b);
        }
        objectCount_ = world.objectCount();
        gatheredAt_ = time;
    }

    std::vector<bz::Ref<bz::Button>> buttons_;
    size_t objectCount_ = static_cast<size_t>(-1);
    double gatheredAt_ = 0.0;
};

// The scene's one component of a kind, remembered while it lasts and is shown.
template <class T>
T* Cached(bz::World& world, bz::Ref<T>& ref) {
    T* c = ref.get();
    if (c && !c->destroyed() && c->gameObject()->activeInHierarchy()) return c;
    c = world.FindObjectOfType<T>();
    ref = c;
    return c;
}

// What a box volume covers on the road: its centre and half extents along x and z, the
// half extent along x taken over any turn when the thing spins.
struct Extent {
    float x = 0.0f, z = 0.0f, halfX = 0.0f, halfZ = 0.0f;
};

Extent BoxExtent(const bz::BoxCollider& box, bool spins) {
    const bz::Transform* t = box.transform();
    const bz::Vec3 c = t->TransformPoint(box.center);
    const bz::Vec3 s = t->lossyScale();
    const bz::Vec3 h{std::fabs(box.size.x * s.x) * 0.5f, std::fabs(box.size.y * s.y) * 0.5f,
                     std::fabs(box.size.z * s.z) * 0.5f};
    Extent e{c.x, c.z, 0.0f, 0.0f};
    if (spins) {
        const float r = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
        e.halfX = e.halfZ = r;
        return e;
    }
    const bz::Quat q = t->rotation();
    const bz::Vec3 ax = q * bz::Vec3{1.0f, 0.0f, 0.0f}, ay = q * bz::Vec3{0.0f, 1.0f, 0.0f},
                   az = q * bz::Vec3{0.0f, 0.0f, 1.0f};
    e.halfX = std::fabs(ax.x) * h.x + std::fabs(ay.x) * h.y + std::fabs(az.x) * h.z;
    e.halfZ = std::fabs(ax.z) * h.x + std::fabs(ay.z) * h.y + std::fabs(az.z) * h.z;
    return e;
}

// A thing on the road ahead, as last seen.
struct Seen {
    enum class Kind { Hazard, Gate, Scenery, Launch };
    Kind kind = Kind::Hazard;
    bz::Ref<bz::BoxCollider> box;
    bool spins = false;
    bool sweeps = false;  // moves from side to side
    float value = 0.0f;   // Gate: what passing it is worth; below -kDeadly/2 it ends the run
    float lastX = 0.0f;   // Sweeping hazards: where it was at the last look, and its speed
    float speedX = 0.0f;
    double lastStep = 0.0;  // Sweeping hazards: game time of the physics step it was last looked at after
    float reach = 0.0f;  // Sweeping hazards: the largest |x| seen
    bool seenBefore = false;
    // The player's own view of it, drawn when it is first met: how long it takes to act on
    // it once it is in view, and how far off sideways it judges it to be.
    float reaction = 0.0f;
    float aimError = 0.0f;
    double inViewSince = -1.0;  // game time it came into view; below 0 not yet
};

// What a gate's sign is worth to a player with saws of this size and speed: size first
// while the saws are short, speed once they are long enough.
float GateValue(const PortalController& gate, float size, float speed) {
    const float v = gate.GetMultiplier();
    const bool forSize = gate.GetMultiplierType() == MultiplierType::Size;
    const float level = forSize ? size : speed;
    float after = level;
    switch (gate.signType) {
        case SignType::Add:
            after = level + v / 5.0f;
            break;
        case SignType::Substract:
            after = level + v / 5.0f;
            break;
        case SignType::Multiply:
            after = level + v;
            break;
        case SignType::Divide:
            after = v != 0.0f && level / v >= 1.0f ? level - v : 0.0f;
            break;
    }
    if (forSize && after < 1.0f) return -2.0f * kDeadly;
    if (!forSize) after = std::max(after, std::min(level, 1.0f));
    const bool short_ = size < 4.0f;
    const float weight = forSize ? (short_ ? 3.0f : 1.0f) : (short_ ? 0.6f : 2.0f);
    return weight * (after - level);
}

class AutoplayInput final : public bz::InputSource {
public:
    AutoplayInput(bz::World& world, const Skill& skill) : world_(world), skill_(skill) {}

    void Apply(double time) override {
        // A tap lifts the finger the frame after it went down, where it went down.
        if (tapping_) {
            tapping_ = false;
            Lift();
            return;
        }
        time_ = time;
        const GameManager* gm = Cached(world_, gameManager_);
        if (!gm) return;
        if (gm->id() != scene_) NewScene(gm->id());
        // A settings or pause panel in the way (a stray tap, a lost focus): close it first.
        for (std::string_view modal : {"DoneButton", "ResumeButton"}) {
            if (FindButton(modal)) {
                if (!Lift()) PressWhenShown(time, modal);
                return;
            }
        }
        switch (gm->gameState()) {
            case GameState::NotStarted:
                PressWhenShown(time, "PlayButton");
                return;
            case GameState::Started:
                if (const PlayerMovementController* runner = Cached(world_, runner_)) {
                    if (runner->fighting)
                        Fight(*runner);
                    else
                        Run(*runner);
                }
                return;
            case GameState::GameOver:
                if (!Lift()) PressWhenShown(time, "ReplayButton");
                return;
            case GameState::GameFinished:
                if (!Lift()) PressWhenShown(time, "NextLevelButton");
                return;
        }
    }

private:
    bz::Button* FindButton(std::string_view name) { return buttons_.Find(world_, name, time_); }

    void NewScene(bz::ObjectId id) {
        scene_ = id;
        buttons_.Clear();
        runner_ = nullptr;
        rig_ = nullptr;
        stick_ = nullptr;
        enemyManager_ = nullptr;
        shownSince_ = -1.0;
        pressedName_ = {};
        seen_.clear();
        nextScan_ = -1.0;
        // The player's lookahead varies a little from level to level, as a person's does.
        lookahead_ = skill_.lookaheadSeconds > 0.0f ? skill_.lookaheadSeconds * (0.9f + 0.2f * Random().value()) : 0.0f;
        nextSteerDraw_ = -1.0;
        steerError_ = 0.0f;
        haveLast_ = false;
        inArena_ = false;
        aliveSeen_ = -1;
        side_ = 1.0f;
        sideSwaps_ = 0;
    }

    // Lifts the finger if it is down; true when it was.
    bool Lift() {
        if (!bz::Input::GetMouseButton(0)) return false;
        const bz::Vec3 at = bz::Input::mousePosition();
        bz::Input::SetPointer({at.x, at.y}, false);
        return true;
    }

    void PressWhenShown(double time, std::string_view name) {
        if (!FindButton(name)) {
            shownSince_ = -1.0;
            return;
        }
        // A tap can miss (another finger held the screen, a panel covered the control): a
        // control still shown a while after its tap is tapped again.
        if (pressedName_ == name && time - pressedAt_ < kRetryDelay) return;
        if (shownSince_ < 0.0) shownSince_ = time;
        if (time - shownSince_ < kPressDelay) return;
        // A finger's tap on the control's centre.
        std::optional<bz::Vec2> centre = bz::Input::LocateControl(name);
        if (!centre) return;
        pressedName_ = name;
        pressedAt_ = time;
        shownSince_ = -1.0;
        bz::Input::SetPointer(*centre, true);
        tapping_ = true;
    }

    // Looks along the road ahead for gates, hazards and scenery.
    void Scan(float runnerZ) {
        std::vector<Seen> fresh;
        auto keep = [&](Seen s) {
            bool known = false;
            for (const Seen& old : seen_)
                if (old.box.id() == s.box.id()) {
                    s.lastX = old.lastX;
                    s.speedX = old.speedX;
                    s.reach = old.reach;
                    s.seenBefore = old.seenBefore;
                    s.reaction = old.reaction;
                    s.aimError = old.aimError;
                    s.inViewSince = old.inViewSince;
                    known = true;
                }
            if (!known) Judge(s);
            fresh.push_back(s);
        };
        for (bz::BoxCollider* box : world_.FindObjectsOfType<bz::BoxCollider>()) {
            const bz::GameObject* go = box->gameObject();
            const int layer = go->layer();
            const float z = box->transform()->position().z;
            if (z < runnerZ - 3.0f || z > runnerZ + kLookAhead) continue;
            Seen s;
            s.box = box;
            if (layer == Layers::obstacle || layer == Layers::lethalObstacles) {
                s.kind = Seen::Kind::Hazard;
                if (const ObstacleController* o = go->GetComponent<ObstacleController>()) {
                    const ObstacleController::Motion motion = o->motion();
                    s.spins = motion.turns;
                    s.sweeps = motion.sweeps;
                }
                keep(s);
            } else if (layer == Layers::bluePortal || layer == Layers::redPortal) {
                // A gate starts sinking as soon as the runner is past its middle, while the
                // runner's body still overlaps it: it is kept in sight until it is passed.
                const PortalController* gate = go->GetComponent<PortalController>();
                if (!gate) continue;
                s.kind = Seen::Kind::Gate;
                keep(s);
            } else if (layer == Layers::groundTrampoline) {
                s.kind = Seen::Kind::Launch;
                keep(s);
            } else if (layer == Layers::environmentRF) {
                const EnvironmentRFController* scenery = go->GetComponent<EnvironmentRFController>();
                if (!scenery || scenery->isCut) continue;
                s.kind = Seen::Kind::Scenery;
                keep(s);
            }
        }
        seen_ = std::move(fresh);
    }

    // A thing met for the first time: the player's reaction to it and its aim at it, from
    // the player's own stream (three draws each, whatever the skill).
    void Judge(Seen& s) {
        bz::RandomStream& random = Random();
        s.reaction = skill_.reactionSeconds * (0.7f + 0.6f * random.value());
        s.aimError = skill_.aimNoise * Normal(random);
    }

    // True once the player acts on the thing: it has come within the lookahead and the
    // reaction time has passed since.
    bool Noticed(Seen& s, float arrive) {
        if (s.inViewSince < 0.0) {
            if (lookahead_ > 0.0f && arrive > lookahead_) return false;
            s.inViewSince = time_;
        }
        return time_ - s.inViewSince >= s.reaction;
    }

    static bz::RandomStream& Random() { return bz::Random::Stream("autoplay"); }

    // The runner phase: picks the lane that is safe and worth most, and drags towards it.
    void Run(const PlayerMovementController& runner) {
        const bz::Vec3 p = runner.transform()->position();
        const float dt = std::max(bz::Time::deltaTime, 1e-4f);
        if (haveLast_) {
            const float vz = (p.z - lastZ_) / dt;
            if (vz > 0.5f) forwardSpeed_ += Follow(dt, kSpeedSmoothSeconds) * (vz - forwardSpeed_);
            // How far the runner went sideways for the last frame's drag.
            if (std::fabs(lastDrag_) > 2.0f && std::fabs(p.x) < kLaneMax - 0.05f &&
                std::fabs(lastX_) < kLaneMax - 0.05f) {
                const float g = (p.x - lastX_) / lastDrag_;
                if (g > 0.0f && std::isfinite(g))
                    gain_ += Follow(dt, kGainSmoothSeconds) * (std::clamp(g, gain_ * 0.25f, gain_ * 4.0f) - gain_);
            }
        }
        if (time_ >= nextScan_) {
            Scan(p.z);
            nextScan_ = time_ + kScanSeconds;
        }
        for (Seen& s : seen_) {
            if (!s.sweeps || !s.box.get()) continue;
            const float x = s.box->transform()->position().x;
            // It moves with the physics step: its speed is the move over the steps between
            // two looks (frames without a step show it standing).
            const double step = bz::Time::fixedTime;
            if (s.seenBefore && step <= s.lastStep) continue;
            if (s.seenBefore) s.speedX = (x - s.lastX) / static_cast<float>(step - s.lastStep);
            s.lastX = x;
            s.lastStep = step;
            s.reach = std::max(s.reach, std::fabs(x));
            s.seenBefore = true;
        }
        const float target = PickLane(p, runner);
        Steer(p.x, target, dt);
        lastX_ = p.x;
        lastZ_ = p.z;
        haveLast_ = true;
    }

    float PickLane(const bz::Vec3& p, const PlayerMovementController& runner) {
        const PlayerManager* rig = Cached(world_, rig_);
        const float size = rig ? rig->scaleLevel : 1.0f;
        const float speed = rig ? rig->speedLevel : 1.0f;
        const float sawReach = 0.4f + (rig ? rig->lengthMultiplier : 0.5f) * size;
        const float vz = std::max(forwardSpeed_, 1.0f);
        (void)runner;

        // Cut scenery bursts into pieces that get in the runner's way: before and during a
        // jump over a pit they would stop it short of the far side.
        bool jumpNear = p.y > 0.2f;
        for (const Seen& s : seen_)
            if (s.kind == Seen::Kind::Launch && s.box.get()) {
                const float dz = s.box->transform()->position().z - p.z;
                jumpNear = jumpNear || (dz > -1.0f && dz < kJumpCaution);
            }

        constexpr int kLanes = static_cast<int>((kLaneMax - kLaneMin) / kLaneStep + 0.5f) + 1;
        float cost[kLanes];
        for (int i = 0; i < kLanes; ++i) {
            const float x = kLaneMin + kLaneStep * static_cast<float>(i);
            cost[i] = 0.05f * std::fabs(x - p.x) + 0.01f * x * x;
        }
        for (Seen& s : seen_) {
            const bz::BoxCollider* box = s.box.get();
            if (!box || !box->gameObject()->activeInHierarchy() || !box->enabled()) continue;
            Extent e = BoxExtent(*box, s.spins);
            const float nearEdge = e.z - e.halfZ - kBodyRadius;
            const float farEdge = e.z + e.halfZ + kBodyRadius;
            if (farEdge < p.z) continue;  // passed
            const float arrive = std::max(0.0f, (nearEdge - p.z) / vz);
            const float leave = (farEdge - p.z) / vz;
            if (!Noticed(s, arrive)) continue;
            // Where the player judges it to be.
            e.x += s.aimError;
            switch (s.kind) {
                case Seen::Kind::Hazard: {
                    if (arrive > kPlanSeconds) break;
                    const float weight = arrive <= kDodgeSeconds ? kDeadly : 4.0f;
                    const float clear = e.halfX + kBodyRadius + kHazardMargin;
                    for (int i = 0; i < kLanes; ++i) {
                        const float x = kLaneMin + kLaneStep * static_cast<float>(i);
                        bool hit = false;
                        if (s.sweeps) {
                            // Where it will be while the runner crosses its line, sweeping
                            // back and forth within the widest place it was seen at.
                            const float reach = std::max(s.reach, 1.0f);
                            for (float t = arrive - 0.1f; t <= leave + 0.1f && !hit; t += 0.05f)
                                hit = std::fabs(x - s.aimError - SweepAt(s.lastX, s.speedX, reach, std::max(t, 0.0f))) < clear;
                        } else {
                            hit = std::fabs(x - e.x) < clear;
                        }
                        if (hit) cost[i] += weight;
                    }
                    if (!s.sweeps) Unreachable(cost, p.x, e.x - clear, e.x + clear, arrive, leave);
                    break;
                }
                case Seen::Kind::Gate: {
                    if (arrive > kGateSeconds) break;
                    const PortalController* gate = box->gameObject()->GetComponent<PortalController>();
                    if (!gate) break;
                    const float value = GateValue(*gate, size, speed);
                    const float inside = e.halfX - kGateMargin;
                    const float outside = e.halfX + kBodyRadius + kHazardMargin;
                    for (int i = 0; i < kLanes; ++i) {
                        const float x = kLaneMin + kLaneStep * static_cast<float>(i);
                        const float d = std::fabs(x - e.x);
                        if (value > 0.0f && d < inside) cost[i] -= value;
                        if (value <= 0.0f && d < outside) cost[i] += value < -kDeadly ? kDeadly : 5.0f - value;
                    }
                    if (value < -kDeadly) Unreachable(cost, p.x, e.x - outside, e.x + outside, arrive, leave);
                    break;
                }
                case Seen::Kind::Scenery: {
                    if (arrive > kGateSeconds) break;
                    for (int i = 0; i < kLanes; ++i) {
                        const float x = kLaneMin + kLaneStep * static_cast<float>(i);
                        const float d = std::fabs(x - e.x);
                        // Where the saws reach it anyway, at least pass far from its burst.
                        if (jumpNear && d < e.halfX + sawReach + kHazardMargin)
                            cost[i] += 60.0f + 20.0f * std::max(0.0f, kBurstRadius - d);
                        else if (!jumpNear && d > e.halfX + kBodyRadius && d < e.halfX + sawReach)
                            cost[i] -= 0.5f;
                    }
                    break;
                }
                case Seen::Kind::Launch:
                    break;
            }
        }
        int best = 0;
        for (int i = 1; i < kLanes; ++i)
            if (cost[i] < cost[best]) best = i;
        return kLaneMin + kLaneStep * static_cast<float>(best);
    }

    // Lanes beyond a deadly thing that the runner would cross sideways while it is level
    // with it: the best lane is no use if the way there runs through the thing.
    template <size_t N>
    static void Unreachable(float (&cost)[N], float x, float lo, float hi, float arrive, float leave) {
        if (x >= lo && x <= hi) return;  // inside already: any way out is as good
        const float toNear = x < lo ? lo - x : x - hi;
        const float enters = toNear / kSidewaysSpeed, clears = (toNear + hi - lo) / kSidewaysSpeed;
        if (enters >= leave || clears <= arrive) return;  // passed before, or crossed before it comes
        for (size_t i = 0; i < N; ++i) {
            const float lane = kLaneMin + kLaneStep * static_cast<float>(i);
            if ((x < lo && lane > lo) || (x > hi && lane < hi)) cost[i] += kDeadly;
        }
    }

    // x of a side-to-side sweeper t seconds from now, bouncing at ±reach.
    static float SweepAt(float x, float vx, float reach, float t) {
        float at = x + vx * t;
        for (int i = 0; i < 8 && (at > reach || at < -reach); ++i)
            at = at > reach ? 2.0f * reach - at : -2.0f * reach - at;
        return std::clamp(at, -reach, reach);
    }

    // Drags the finger so that the runner moves towards x = target.
    void Steer(float x, float target, float dt) {
        const float width = static_cast<float>(bz::Screen::width());
        const float height = static_cast<float>(bz::Screen::height());
        lastDrag_ = 0.0f;
        if (!bz::Input::GetMouseButton(0)) {
            bz::Input::SetPointer({width * 0.5f, height * kFingerHeight}, true);
            return;
        }
        const bz::Vec3 at = bz::Input::mousePosition();
        const float step =
            std::clamp((target - x) * Follow(dt, kCatchUpSeconds), -kMaxStepSpeed * dt, kMaxStepSpeed * dt);
        float drag = std::fabs(step) < 0.01f ? 0.0f : step / gain_;
        drag = std::clamp(drag, -width * 0.25f, width * 0.25f);
        const float nx = at.x + drag;
        if (nx < width * kFingerEdge || nx > width * (1.0f - kFingerEdge)) {
            // Out of room: lift now, put the finger back in the middle next frame.
            bz::Input::SetPointer({at.x, at.y}, false);
            return;
        }
        if (drag != 0.0f) {
            bz::Input::SetPointer({nx, at.y}, true);
            lastDrag_ = drag;
        }
    }

    // The arena: with the joystick the runner walks at the nearest living enemy, aiming a
    // little beside it so that a saw, not the body, meets it; while many are left it circles
    // the arena's middle, so the chasers trail alongside into the saws; when health runs
    // low it walks away from the crowd.
    void Fight(const PlayerMovementController& runner) {
        if (!inArena_) {
            // The finger from the road goes up first, so the stick appears anew.
            inArena_ = true;
            stickMissSince_ = -1.0;
            if (Lift()) return;
        }
        if (!bz::Input::GetMouseButton(0)) {
            PressStick();
            return;
        }
        const double now = bz::Time::time;
        if (StickLost(now)) {
            Lift();  // pressed again next frame, where the stick then appears
            return;
        }
        const bz::Vec3 p = runner.transform()->position();
        const Foes foes = LookAtEnemies(p);
        const bool hunt = Hunting(foes.alive, now);
        bz::Vec2 way = WayToWalk(runner, p, foes, hunt);
        SteerAstray(now, way.x, way.y);
        PushStick(way);
    }

    // What the player sees of the arena's enemies from where the runner stands.
    struct Foes {
        int alive = 0;
        bz::Vec3 nearest;  // the nearest living one
        float nearestDistance = 1e9f;
        bz::Vec2 away;  // x and z away from those close by, the nearer weighing more
    };

    Foes LookAtEnemies(const bz::Vec3& p) {
        Foes foes;
        const EnemyManager* enemies = Cached(world_, enemyManager_);
        // The arena's enemies, as the manager made them (every one there is), shown ones only.
        enemiesSeen_.clear();
        if (enemies) {
            for (const EnemyModel& m : enemies->spawned())
                if (const EnemyController* e = m.enemyController.get())
                    if (!e->destroyed() && e->gameObject()->activeInHierarchy()) enemiesSeen_.push_back(e);
        }
        for (const EnemyController* e : enemiesSeen_) {
            if (!e->alive) continue;
            ++foes.alive;
            const bz::Vec3 q = e->transform()->position();
            const float dx = q.x - p.x, dz = q.z - p.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d < foes.nearestDistance) {
                foes.nearestDistance = d;
                foes.nearest = q;
            }
            if (d < kCrowdRadius && d > 1e-3f) {
                foes.away.x -= dx / (d * d);
                foes.away.y -= dz / (d * d);
            }
        }
        return foes;
    }

    // Whether each enemy is hunted down in turn rather than led round the middle: with few
    // left, or when circling cut no one for a while; a hunt that cuts no one tries the
    // other saw.
    bool Hunting(int alive, double now) {
        if (alive != aliveSeen_) {
            aliveSeen_ = alive;
            lastKillTime_ = now;
        }
        const double sinceKill = now - lastKillTime_;
        const bool hunt = alive <= kHuntBelow || sinceKill > kCircleSeconds;
        if (hunt && sinceKill > kCircleSeconds + kSideSeconds * (sideSwaps_ + 1)) {
            ++sideSwaps_;
            side_ = -side_;
        }
        if (sinceKill < 0.1) sideSwaps_ = 0;
        return hunt;
    }

    // Where to walk (x and z, any length; zero stands still): away from the crowd when
    // health runs low, round the middle while circling, else at the nearest enemy.
    bz::Vec2 WayToWalk(const PlayerMovementController& runner, const bz::Vec3& p, const Foes& foes, bool hunt) const {
        const bool low = runner.currentHealth() < kLowHealth * runner.maxHealth();
        if (low && (foes.away.x != 0.0f || foes.away.y != 0.0f)) return foes.away;
        const EnemyManager* enemies = enemyManager_.get();
        if (!hunt && enemies) return RoundTheMiddle(p, enemies->GetFinishCenter());
        if (foes.alive > 0) return AtTheNearest(p, foes.nearest);
        return {};
    }

    // Along the circle of kCircleRadius about the arena's middle c, drawn back onto it.
    static bz::Vec2 RoundTheMiddle(const bz::Vec3& p, const bz::Vec3& c) {
        float rx = p.x - c.x, rz = p.z - c.z;
        const float dist = std::sqrt(rx * rx + rz * rz);
        if (dist > 1e-3f) {
            rx /= dist;
            rz /= dist;
        } else {
            rx = 0.0f;
            rz = -1.0f;
        }
        const float pull = std::clamp((kCircleRadius - dist) * 0.5f, -1.0f, 1.0f);
        return {-rz + rx * pull, rx + rz * pull};
    }

    // Beside the enemy at q, so that a saw meets it; one that stands inside the saws' reach
    // at the body is walked away from first, round to the side, to come at it again.
    bz::Vec2 AtTheNearest(const bz::Vec3& p, const bz::Vec3& q) const {
        const float tx = q.x - p.x, tz = q.z - p.z;
        const float len = std::max(std::sqrt(tx * tx + tz * tz), 1e-3f);
        if (len < kTooClose) return {-tx / len + side_ * tz / len, -tz / len - side_ * tx / len};
        const float sideOffset = SawSideReach();
        return {tx + side_ * tz / len * sideOffset, tz - side_ * tx / len * sideOffset};
    }

    // The finger goes down where the stick is to appear.
    void PressStick() {
        stickAnchor_ = {static_cast<float>(bz::Screen::width()) * 0.5f, static_cast<float>(bz::Screen::height()) * kFingerHeight};
        bz::Input::SetPointer(stickAnchor_, true);
        stickAsked_ = {};
        stickMissSince_ = -1.0;
    }

    // Drags the finger from the stick's centre towards way (x right, z up the screen), a
    // full deflection; a zero way rests it on the centre.
    void PushStick(const bz::Vec2& way) {
        const float width = static_cast<float>(bz::Screen::width());
        const float len = std::sqrt(way.x * way.x + way.y * way.y);
        bz::Vec2 to = stickAnchor_;
        stickAsked_ = {};
        if (len > 1e-3f) {
            to = {stickAnchor_.x + way.x / len * width * kStickReach, stickAnchor_.y + way.y / len * width * kStickReach};
            stickAsked_ = {way.x / len, way.y / len};
        }
        bz::Input::SetPointer(to, true);
    }

    // True once the stick has not followed the finger for kStickMissSeconds: it shows no
    // press (it never took this one, or let go of it when another finger came and went), or
    // it points elsewhere (it appeared where another finger went down). Lifting and pressing
    // again is what a person does then.
    bool StickLost(double now) {
        const bz::FloatingJoystick* stick = Cached(world_, stick_);
        bool follows = true;
        if (stick) {
            const bz::Vec2 d = stick->Direction();
            const float len = d.Length();
            const bool asked = stickAsked_.Length() > 0.5f;
            follows = stick->shown() &&
                      (!asked || (len > 1e-3f && (d.x * stickAsked_.x + d.y * stickAsked_.y) >= kStickAgreement * len));
        }
        if (follows) {
            stickMissSince_ = -1.0;
            return false;
        }
        if (stickMissSince_ < 0.0) stickMissSince_ = now;
        return now - stickMissSince_ >= kStickMissSeconds;
    }

    // How far out to the side a saw meets what the runner passes, as the saws look.
    float SawSideReach() const {
        const PlayerManager* rig = Cached(world_, rig_);
        const float blade = rig ? rig->lengthMultiplier * rig->scaleLevel : 0.5f;
        return std::clamp(0.6f + 0.5f * blade, 0.8f, 2.5f);
    }

    // The fight's steering error: a fresh angle from the player's stream every
    // kSteerHoldSeconds of game time, turning the direction it means to walk.
    void SteerAstray(double now, float& dirX, float& dirZ) {
        if (skill_.steerErrorDegrees <= 0.0f) return;
        if (nextSteerDraw_ < 0.0) nextSteerDraw_ = now;
        while (now >= nextSteerDraw_) {
            steerError_ = skill_.steerErrorDegrees * 0.017453293f * Normal(Random());
            nextSteerDraw_ += kSteerHoldSeconds;
        }
        const float c = std::cos(steerError_), s = std::sin(steerError_);
        const float x = dirX * c - dirZ * s, z = dirX * s + dirZ * c;
        dirX = x;
        dirZ = z;
    }

    bz::World& world_;
    Skill skill_;
    float lookahead_ = 0.0f;  // seconds; 0: all it can see
    double nextSteerDraw_ = -1.0;
    float steerError_ = 0.0f;  // radians
    bz::ObjectId scene_;
    double time_ = 0.0;
    ButtonList buttons_;
    bz::Ref<GameManager> gameManager_;
    bz::Ref<PlayerMovementController> runner_;
    mutable bz::Ref<PlayerManager> rig_;
    bz::Ref<EnemyManager> enemyManager_;
    std::vector<const EnemyController*> enemiesSeen_;
    double shownSince_ = -1.0;
    std::string_view pressedName_;
    double pressedAt_ = 0.0;
    bool tapping_ = false;

    std::vector<Seen> seen_;
    double nextScan_ = -1.0;
    float gain_ = kInitialGain;
    float forwardSpeed_ = 9.0f;
    float lastDrag_ = 0.0f;
    float lastX_ = 0.0f, lastZ_ = 0.0f;
    bool haveLast_ = false;

    bool inArena_ = false;
    bz::Ref<bz::FloatingJoystick> stick_;
    bz::Vec2 stickAnchor_;
    bz::Vec2 stickAsked_;          // the last drag's direction from the stick's centre, unit or zero
    double stickMissSince_ = -1.0;  // game time the stick stopped following the finger; below 0 it follows
    int aliveSeen_ = -1;
    double lastKillTime_ = 0.0;
    float side_ = 1.0f;  // which saw meets a hunted enemy: 1 the right, -1 the left
    int sideSwaps_ = 0;
};

}  // namespace

void EnableAutoplay(bz::World& world, const Skill& skill) {
    bz::InputSystem::Of(world).AddSource<AutoplayInput>(world, skill);
}

}  // namespace game
