// The physics layers that game code compares and assigns. They must match the layers the
// scene objects sit on and the project's layer collision matrix.
#pragma once

namespace game {

struct Layers {
    static inline thread_local int player = 6;
    static inline thread_local int enemy = 7;
    static inline thread_local int bluePortal = 8;
    static inline thread_local int redPortal = 9;
    static inline thread_local int obstacle = 10;
    static inline thread_local int chainsaw = 11;
    static inline thread_local int finishLine = 12;
    static inline thread_local int environmentRF = 13;
    static inline thread_local int finishColliders = 14;
    static inline thread_local int goal = 15;
    static inline thread_local int groundBase = 18;
    static inline thread_local int groundLowerLeft = 19;
    static inline thread_local int groundLowerRight = 20;
    static inline thread_local int groundUpper = 21;
    static inline thread_local int groundLower = 22;
    static inline thread_local int groundHigher = 23;
    static inline thread_local int groundTrampoline = 24;
    static inline thread_local int lethalObstacles = 25;
    static inline thread_local int elevationTrigger = 26;
    static inline thread_local int enemyActivationTrigger = 27;
    static inline thread_local int nonRendering = 28;
};

}  // namespace game
