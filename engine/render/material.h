// Materials: how a surface is coloured and shaded. Plain CPU data (no GL); copies are
// independent instances, which is how a renderer tints one object without touching others.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/asset.h"
#include "engine/math/color.h"

namespace bz {

enum class Shading {
    Lit,          // sun, shadows, sky-and-ground ambient and fog
    Unlit,        // flat main colour (fog still applies)
    Emissive,     // main colour plus _EmissionColor, not darkened by light or shadow
    Transparent,  // lit and alpha-blended (main colour's alpha), drawn after opaque things
};

class Material : public Asset {
public:
    static constexpr const char* kAssetKind = "material";

    Material() = default;
    explicit Material(ColorRGBA c, Shading s = Shading::Lit) : color(c), shading(s) {}

    ColorRGBA color;                // the main colour, also named "_Color"
    Shading shading = Shading::Lit;
    float smoothness = 0.25f;       // 0..1: size and strength of the sun's highlight (lit kinds)

    // Named colours: "_Color" is the main colour; "_Color2" (white) and "_EmissionColor"
    // (black) always exist; SetColor adds any other name.
    void SetColor(std::string_view name, const ColorRGBA& c);
    // The named colour, or black for a name the material does not have.
    ColorRGBA GetColor(std::string_view name) const;
    bool HasProperty(std::string_view name) const;
    const std::map<std::string, ColorRGBA, std::less<>>& extraColors() const { return colors_; }

    ColorRGBA emission() const { return GetColor("_EmissionColor"); }

private:
    std::map<std::string, ColorRGBA, std::less<>> colors_{{"_Color2", ColorRGBA::White()},
                                                          {"_EmissionColor", ColorRGBA::Black()}};
};

// Reads a material from its file form:
//   {"name": "SawRed", "shading": "Lit", "color": [1, 0.2, 0.2, 1] or "#ff3333",
//    "smoothness": 0.4, "colors": {"_EmissionColor": [0.5, 0, 0]}}
// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa". Returns the
// problem (naming the key), empty on success; out is left unchanged on failure.
std::string LoadMaterial(const nlohmann::json& j, Material& out);
// The file form of a material (the inverse of LoadMaterial).
nlohmann::json SaveMaterial(const Material& m);
// "Lit", "Unlit", "Emissive", "Transparent"; null for other names.
const char* ShadingName(Shading s);
bool ParseShading(std::string_view name, Shading& out);

}  // namespace bz
