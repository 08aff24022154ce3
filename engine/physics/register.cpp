/*
 * Makes the physics enums and component types known to the reflection registry under string names.
 * Each enum gets a table pairing a name with its value; each component is registered by name
 * alone. The strings repeat the C++ identifiers by hand, so renaming one side does not change the
 * other.
 */
#include "engine/physics/register.h"

#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace bz {

void RegisterPhysicsTypes() {
    using RC = RigidbodyConstraints;
    RegisterEnum<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                          {"Acceleration", ForceMode::Acceleration},
                                          {"Impulse", ForceMode::Impulse},
                                          {"VelocityChange", ForceMode::VelocityChange}});
    // Alongside the single-axis flags the table names their unions: FreezePosition is 2 | 4 | 8 =
    // 14, FreezeRotation is 16 | 32 | 64 = 112, and FreezeAll is 126. A value such as
    // FreezePositionX | FreezeRotationY (34) is valid but has no name here.
    RegisterEnum<RC>("RigidbodyConstraints", {{"None", RC::None},
                                              {"FreezePositionX", RC::FreezePositionX},
                                              {"FreezePositionY", RC::FreezePositionY},
                                              {"FreezePositionZ", RC::FreezePositionZ},
                                              {"FreezeRotationX", RC::FreezeRotationX},
                                              {"FreezeRotationY", RC::FreezeRotationY},
                                              {"FreezeRotationZ", RC::FreezeRotationZ},
                                              {"FreezePosition", RC::FreezePosition},
                                              {"FreezeRotation", RC::FreezeRotation},
                                              {"FreezeAll", RC::FreezeAll}});
    RegisterEnum<CapsuleDirection>(
        "CapsuleDirection", {{"X", CapsuleDirection::X}, {"Y", CapsuleDirection::Y}, {"Z", CapsuleDirection::Z}});
    RegisterType<Rigidbody>("Rigidbody");
    RegisterType<Collider>("Collider");
    RegisterType<BoxCollider>("BoxCollider");
    RegisterType<SphereCollider>("SphereCollider");
    RegisterType<CapsuleCollider>("CapsuleCollider");
    RegisterType<Joint>("Joint");
    RegisterType<FixedJoint>("FixedJoint");
    RegisterType<CharacterJoint>("CharacterJoint");
}

}  // namespace bz
