// Device vibration. Desktop builds have none: calls are only recorded (for tests), and
// IsMobilePlatform() is false unless a test pretends otherwise. A platform that can vibrate
// (the browser, through navigator.vibrate) hands its call to SetDevice.
#pragma once

#include <vector>

namespace bz {

class Vibration {
public:
    static void Init() { ++initCount_; }
    // Vibrates for ms milliseconds where the device can, unless the player switched it off.
    static void Vibrate(int ms) {
        if (!enabled_) return;
        calls_.push_back(ms);
        if (device_) device_(ms);
    }
    // The player's switch; while off, Vibrate does nothing.
    static void SetEnabled(bool enabled) { enabled_ = enabled; }
    static bool enabled() { return enabled_; }
    // The platform's vibration call (null: none); mobile: a phone or tablet, where the game
    // vibrates.
    static void SetDevice(void (*vibrate)(int ms), bool mobile) {
        device_ = vibrate;
        mobile_ = mobile;
    }
    static bool IsMobilePlatform() { return mobile_; }

    static int initCount() { return initCount_; }
    // Durations of every Vibrate call since the last Reset, in milliseconds.
    static const std::vector<int>& calls() { return calls_; }
    static void SetMobilePlatformForTests(bool mobile) { mobile_ = mobile; }
    static void Reset() {
        calls_.clear();
        initCount_ = 0;
        mobile_ = false;
        enabled_ = true;
        device_ = nullptr;
    }

private:
    // Per thread, as the settings: runs on two threads record their own calls.
    static inline thread_local std::vector<int> calls_;
    static inline thread_local int initCount_ = 0;
    static inline thread_local bool mobile_ = false;
    static inline thread_local bool enabled_ = true;
    static inline thread_local void (*device_)(int ms) = nullptr;
};

}  // namespace bz
