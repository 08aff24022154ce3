// The physics layers that game code compares and assigns. They must match the layers the
// scene objects sit on and the project's layer collision matrix.
#pragma once

namespace game {

struct Layers {
    static inline int player = 6;
    static inline int enemy = 7;
    static inline int bluePortal = 8;
    static inline int redPortal = 9;
    static inline int obstacle = 10;
    static inline int chainsaw = 11;
    static inline int finishLine = 12;
    static inline int environmentRF = 13;
    static inline int finishColliders = 14;
    static inline int goal = 15;
    static inline int groundBase = 18;
    static inline int groundLowerLeft = 19;
    static inline int groundLowerRight = 20;
    static inline int groundUpper = 21;
    static inline int groundLower = 22;
    static inline int groundHigher = 23;
    static inline int groundTrampoline = 24;
    static inline int lethalObstacles = 25;
    static inline int elevationTrigger = 26;
    static inline int enemyActivationTrigger = 27;
    static inline int nonRendering = 28;
};

}  // namespace game
