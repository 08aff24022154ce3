#include "engine/render/detail/shaders.h"

namespace bz::shaders {

// GLSL wants the version directive before any other code, so this text goes first and the body
// after it. Desktop GLSL accepts the precision lines without effect. GLSL ES needs them, because
// its fragment stage has no default precision for floats and sampler2DShadow has none in either
// stage.
const char* const kHeader = "#version 330 core\nprecision highp float;\nprecision highp int;\n";
const char* const kHeaderEs =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n";

// Instanced meshes: per-instance model matrix, its normal matrix (inverse transpose, made on
// the CPU once per object instead of once per vertex), main colour, emission + smoothness,
// and flags (x: receives shadows).
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;
layout(location = 12) in vec4 iFlags;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uShadowNormalOffset;  // world units: looks the map up off the surface (no acne)
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmission;
out vec4 vShadowPos;
out float vReceive;
out float vSpecPower;  // per object: once a vertex instead of once a pixel
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 wp = model * vec4(aPos, 1.0);
    vWorldPos = wp.xyz;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vColor = iColor;
    vEmission = iEmission;
    vShadowPos = uLightViewProj * vec4(wp.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
    vReceive = iFlags.x;
    vSpecPower = exp2(3.0 + iEmission.a * 8.0);
    gl_Position = uViewProj * wp;
}
)";

const char* const kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmission;
in vec4 vShadowPos;
in float vReceive;
in float vSpecPower;
uniform int uShading;          // 0 lit, 1 unlit, 2 emissive, 3 transparent
uniform vec3 uToLight;         // unit vector towards the sun
uniform vec3 uLightColor;      // colour times intensity
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;             // start, end, on (0/1)
uniform sampler2DShadow uShadowMap;
uniform vec3 uShadow;          // strength, on (0/1), texel size
out vec4 fragColor;

float ShadowFactor() {
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // One filtered tap compares 2×2 texels: a soft one-texel edge for a quarter of the cost
    // of a wider kernel.
    return texture(uShadowMap, p);
}

void main() {
    vec3 base = vColor.rgb;
    vec3 color;
    if (uShading == 1) {
        color = base;
    } else if (uShading == 2) {
        color = base + vEmission.rgb;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = dot(n, uToLight);
        float shadow = 1.0;
        if (uShadow.y > 0.5 && vReceive > 0.5 && ndl > 0.0) shadow = ShadowFactor();
        float direct = max(ndl, 0.0) * mix(1.0, shadow, uShadow.x);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 viewDir = normalize(uCameraPos - vWorldPos);
        vec3 h = normalize(uToLight + viewDir);
        float smoothness = vEmission.a;
        float spec = pow(max(dot(n, h), 0.0), vSpecPower) * smoothness * 0.6 * direct;
        float facing = 1.0 - max(dot(n, viewDir), 0.0);
        float rim = facing * facing * facing * 0.12;
        color = base * (ambient + uLightColor * direct) + uLightColor * spec + vec3(rim) * ambient + vEmission.rgb;
        // A soft shoulder instead of a hard clip, so bright colours keep their differences.
        vec3 over = max(color - 0.85, 0.0);
        color = min(color, 0.85) + 0.15 * (1.0 - exp(-over / 0.15));
    }
    if (uFog.z > 0.5) {
        float d = length(vWorldPos - uCameraPos);
        float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        color = mix(color, uFogColor, f);
    }
    fragColor = vec4(color, uShading == 3 ? vColor.a : 1.0);
}
)";

// Draws depth only, with the same locations for position and model matrix as kMeshVertex, so one
// vertex and instance layout can feed both passes. Here uViewProj must be the matrix that
// kMeshVertex gets as uLightViewProj, otherwise the depth comparison in kMeshFragment is between
// different spaces. The normal offset is applied on the lookup side alone; the depth stored here
// is that of the true surface.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProj * (model * vec4(aPos, 1.0));
}
)";

// The colour is a constant because kMeshFragment compares against depth, which the rasteriser
// writes without help from this stage.
const char* const kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A triangle covering the screen. For the sky, the near and far points of each corner's
// view ray go to the fragments in homogeneous form (exact under linear interpolation), so a
// pixel only divides and normalises.
const char* const kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec2 vNdc;
out vec4 vNear;
out vec4 vFar;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    vNear = uInvViewProj * vec4(p, -1.0, 1.0);
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The division by w must happen here, per pixel, since only the undivided points interpolate
// linearly. Far minus near gives the view direction without needing the camera's position.
// Exponents below 1 make the colour leave the horizon quickly: at dir.y = 0.1 the sky is already
// about 28% uTop, and at -0.1 about 45% uGround. Both branches give uHorizon at 0, so no seam
// shows, and the clamps keep pow within its defined range.
const char* const kSkyFragment = R"(
in vec4 vNear;
in vec4 vFar;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
    float t = dir.y;
    vec3 c = t >= 0.0 ? mix(uHorizon, uTop, pow(clamp(t, 0.0, 1.0), 0.55))
                      : mix(uHorizon, uGround, pow(clamp(-t, 0.0, 1.0), 0.35));
    fragColor = vec4(c, 1.0);
}
)";

// Edge smoothing after the 3D pass: a small FXAA blend along the edge direction, cheap
// enough for a software rasteriser, which runs every line of a shader for every pixel
// whatever the branches, so its cost is the count of texture reads: five here (a full FXAA
// takes nine). Three filtered reads half a texel off on the diagonals, each the mean of a
// 2x2 block around the pixel, give the luma's slope (a plane through them); two reads along
// the edge, a texel or so either way, make the pixel. Where the luma is flat the direction
// is nil and both reads land on the pixel itself, so flat areas and gentle shading come out
// as they were.
const char* const kFxaaFragment = R"(
in vec2 vNdc;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    // Texel centres (the frame and the scene are the same size); the sampler clamps at the
    // frame's edges.
    vec2 uv = gl_FragCoord.xy * uTexel;
    vec2 h = 0.5 * uTexel;
    float lnw = Luma(texture(uScene, uv - h).rgb);
    float lne = Luma(texture(uScene, uv + vec2(h.x, -h.y)).rgb);
    float lse = Luma(texture(uScene, uv + h).rgb);
    // Along the edge: square to the slope (ne - nw is the slope in x, se - ne in y). The block
    // means see half an edge's step, so the floor is a quarter of FXAA's usual one.
    vec2 dir = vec2(lse - lne, lnw - lne);
    float reduce = max((lnw + lse) * (1.0 / 64.0), 1.0 / 512.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = texture(uScene, uv - dir * (1.0 / 6.0)).rgb + texture(uScene, uv + dir * (1.0 / 6.0)).rgb;
    fragColor = vec4(0.5 * a, 1.0);
}
)";

// The scene drawn at a lower resolution, enlarged to the output: each output pixel takes
// its nearest scene texel, blended with the neighbour only within the last output pixel
// before a texel edge, so enlarged texels stay sharp without stair-step shimmer.
const char* const kUpscaleFragment = R"(
in vec2 vNdc;
uniform sampler2D uScene;
uniform vec2 uSceneSize;   // texels
uniform vec2 uScale;       // output pixels per scene texel
out vec4 fragColor;
void main() {
    vec2 texel = (vNdc * 0.5 + 0.5) * uSceneSize;
    vec2 fromCentre = fract(texel) - 0.5;
    vec2 solid = vec2(0.5) - 0.5 / uScale;  // the part of a texel drawn as one colour
    vec2 f = (fromCentre - clamp(fromCentre, -solid, solid)) * uScale + 0.5;
    fragColor = vec4(texture(uScene, (floor(texel) + f) / uSceneSize).rgb, 1.0);
}
)";

// Camera-facing round particles: per instance centre + size, colour.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 3) in vec4 iCenterSize;
layout(location = 4) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vLocal;
out vec4 vColor;
void main() {
    vec3 p = iCenterSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * iCenterSize.w;
    vLocal = aCorner * 2.0;
    vColor = iColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// r reaches 1 at half of iCenterSize.w from the centre, so that size is the disc's diameter. Alpha
// is full up to r = 0.55, half at 0.775 and gone at 1. The discard drops the quad's corners so
// they leave nothing behind, not even depth. The tint falls from 1.08 in the middle to 0.83 at the
// rim, which gives the flat disc a little roundness.
const char* const kParticleFragment = R"(
in vec2 vLocal;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vLocal);
    float a = 1.0 - smoothstep(0.55, 1.0, r);
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb * (1.08 - 0.25 * r), vColor.a * a);
}
)";

// UI quads and glyphs (screen pixels or a world canvas): per instance rect, colour, uv rect,
// params (x: corner radius, y: textured, z: distance-field threshold for glyphs).
const char* const kQuadVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 3) in vec4 iRect;
layout(location = 4) in vec4 iColor;
layout(location = 5) in vec4 iUv;
layout(location = 6) in vec4 iParams;
uniform mat4 uTransform;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
    vec2 p = iRect.xy + aCorner * iRect.zw;
    vHalf = iRect.zw * 0.5;
    vLocal = (aCorner - 0.5) * iRect.zw;
    vUv = mix(iUv.xy, iUv.zw, aCorner);
    vColor = iColor;
    vParams = iParams;
    gl_Position = uTransform * vec4(p, 0.0, 1.0);
}
)";

// Glyphs take their edge from the distance field, softened over a width that follows the screen
// derivative; its lower clamp keeps the two smoothstep edges apart. Other quads use the signed
// distance to a rounded rectangle, negative inside. The radius is capped at half the shorter side:
// half sizes 50 and 20 with radius 30 give r = 20, a pill, and -20 at its centre. Dividing by
// fwidth turns canvas units into pixels, so the edge fades over about one pixel at any scale, with
// alpha 0.5 exactly on the outline.
const char* const kQuadFragment = R"(
in vec2 vLocal;
in vec2 vHalf;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float alpha;
    if (vParams.y > 0.5) {
        float d = texture(uAtlas, vUv).r;
        float w = clamp(fwidth(d) * 0.75, 0.01, 0.25);
        alpha = smoothstep(vParams.z - w, vParams.z + w, d);
    } else {
        float r = min(vParams.x, min(vHalf.x, vHalf.y));
        vec2 q = abs(vLocal) - vHalf + vec2(r);
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        float px = max(fwidth(dist), 1e-4);
        alpha = clamp(0.5 - dist / px, 0.0, 1.0);
    }
    float a = vColor.a * alpha;
    if (a <= 0.002) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace bz::shaders
