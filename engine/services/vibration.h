// Device vibration. Desktop builds have none: calls are only recorded (for tests), and
// IsMobilePlatform() is false unless a test pretends otherwise.
#pragma once

#include <vector>

namespace bz {

class Vibration {
public:
    static void Init() { ++initCount_; }
    // Vibrates for ms milliseconds where the device can.
    static void Vibrate(int ms) { calls_.push_back(ms); }
    static bool IsMobilePlatform() { return mobile_; }

    static int initCount() { return initCount_; }
    // Durations of every Vibrate call since the last Reset, in milliseconds.
    static const std::vector<int>& calls() { return calls_; }
    static void SetMobilePlatformForTests(bool mobile) { mobile_ = mobile; }
    static void Reset() {
        calls_.clear();
        initCount_ = 0;
        mobile_ = false;
    }

private:
    static inline std::vector<int> calls_;
    static inline int initCount_ = 0;
    static inline bool mobile_ = false;
};

}  // namespace bz
