/*
 * Draws a world's cameras and UI through OpenGL with instancing. Renderer forwards to Impl, which
 * holds the GL objects: Init builds them, and RenderFrame sizes the targets before Frame runs.
 * Frame renders the shadow map, draws the cameras in depth order into the scene target, resolves
 * multisampling, upscales or smooths the picture, and lays the UI over it at full size. The mesh
 * passes gather items, group them into batches and pack their instance floats. The vectors items,
 * runs, batches and instanceData are scratch storage shared by the passes, so each pass must issue
 * its draws before the next one gathers.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/fx/camera_shake.h"
#include "engine/fx/particle_burst.h"
#include "engine/render/camera.h"
#include "engine/render/detail/draw_items.h"
#include "engine/render/detail/gl.h"
#include "engine/render/detail/shaders.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_environment.h"
#include "engine/render/screenshot.h"
#include "engine/render/world_text.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace bz {

namespace {

// Has to equal what PushInstance appends and what kLayout reads: 16 + 9 + 4 + 4 + 4 = 37 floats,
// or 148 bytes per instance.
constexpr int kMeshInstanceFloats = 37;  // model 16, normal matrix 9, colour 4, emission+smoothness 4, flags 4
// Four model columns, three normal matrix columns and three vec4s, at attributes 3 to 12 behind
// the mesh's own 0 to 2.
constexpr int kMeshInstanceAttribs = 10;

// The shader or program when its build `status` is set; otherwise its info log goes to `log`,
// it is deleted and 0 comes back.
GLuint Checked(GLuint obj, GLenum status, void (*getParam)(GLuint, GLenum, GLint*),
               void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), void (*destroy)(GLuint), std::string& log) {
    GLint ok = 0;
    getParam(obj, status, &ok);
    if (ok) return obj;
    // A longer log is cut to fit. It is appended, not assigned, so one message can carry the
    // errors of several builds.
    char buf[2048];
    getLog(obj, sizeof buf, nullptr, buf);
    log += buf;
    destroy(obj);
    return 0;
}

// The context is OpenGL ES (WebGL 2 in the browser) rather than desktop OpenGL.
bool IsGlEs() {
    // The version query gives null when it fails, which counts as desktop here.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

GLuint Compile(GLenum kind, const char* body, std::string& log) {
    GLuint s = glCreateShader(kind);
    // GL joins the two strings into one source, so the header for this kind of context comes
    // before the body; null lengths mean both end at their terminator.
    const char* parts[2] = {IsGlEs() ? shaders::kHeaderEs : shaders::kHeader, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    return Checked(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, log);
}

GLuint Link(const char* vs, const char* fs, std::string& log) {
    // Both stages are compiled before either is checked, so the log shows the errors of both.
    GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, log);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader still attached is only marked here; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    return Checked(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, log);
}

// The factor k scales the colour, for instance by a light's intensity; alpha is not sent.
void SetColor3(GLint loc, const ColorRGBA& c, float k = 1.0f) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }

// A VAO that draws one two-triangle quad per instance: the six corners (x, y) from their own
// static buffer at attribute 0, and `vec4s` per-instance vec4s from instanceVbo at 3, 4, ...
void MakeInstancedQuadVao(GLuint& vao, GLuint& cornerVbo, const float (&corners)[12], GLuint instanceVbo, int vec4s) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &cornerVbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // Each glVertexAttribPointer call records the buffer bound at that moment, which is how one
    // VAO reads corners from one buffer and instances from another. StreamFloats later refills the
    // instance buffer under the same name, so the VAO stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int a = 0; a < vec4s; ++a) {
        glEnableVertexAttribArray(3 + a);
        // For 4 vec4s the stride is 64 bytes and the attributes start at 0, 16, 32 and 48.
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, vec4s * 16,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(a * 16)));
        // A divisor of 1 advances the attribute once per instance instead of once per corner.
        glVertexAttribDivisor(3 + a, 1);
    }
}

// Linear filtering for the bound 2D texture, clamped at its edges unless asked otherwise.
void SetLinearSampling(bool clampToEdge = true) {
    // The default minifying filter wants mipmaps. The textures here have only level 0 and would
    // count as incomplete with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!clampToEdge) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Replaces the contents of a per-frame buffer.
void StreamFloats(GLuint vbo, const std::vector<float>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Respecifying the whole store lets the driver hand out fresh memory instead of waiting for
    // draws that still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
}

}  // namespace

struct Renderer::Impl {
    struct GpuMesh {
        // The map is keyed by address, and a new mesh can be given the address of a dead one; the
        // weak owner tells the two apart.
        std::weak_ptr<const Mesh> owner;
        uint64_t revision = 0;
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::vector<std::pair<uint32_t, uint32_t>> submeshes;  // first index, count
    };
    struct Program {
        GLuint id = 0;
        std::unordered_map<std::string, GLint> locs;
        // A name the linked program does not use is cached as -1, which the glUniform calls
        // ignore, so setting it does nothing.
        GLint Loc(const char* name) {
            auto it = locs.find(name);
            if (it != locs.end()) return it->second;
            GLint l = glGetUniformLocation(id, name);
            locs.emplace(name, l);
            return l;
        }
    };
    // A batch of detail::MakeBatches with its GPU mesh and its place in the instance buffer.
    struct Batch {
        // Points into `meshes`. An unordered_map keeps its elements in place when others are
        // inserted, so later uploads in the same pass leave it valid; erasing does not, which is
        // why SweepMeshes runs before any batch of the frame is built.
        GpuMesh* gpu;
        uint32_t submesh;
        Shading shading;
        bool mirrored;
        // Counted in instances from the start of the buffer, not in floats or bytes.
        size_t firstInstance;
        size_t count;
    };
    struct FontTexture {
        GLuint tex = 0;
        // All bits set stands for nothing uploaded yet, so that FontTex fills the texture on first
        // use.
        uint64_t version = ~0ull;
    };

    bool ready = false;
    Program mesh, shadow, sky, particle, quad, fxaa, upscale;
    // Bound for full-screen passes that read no vertex data, because a core profile refuses to
    // draw without a VAO.
    GLuint emptyVao = 0;
    GLuint quadVao = 0, quadVbo = 0;      // unit corners (0..1) for UI, (-0.5..0.5) for particles
    GLuint particleVao = 0, particleCornerVbo = 0;
    GLuint instanceVbo = 0, shadowInstanceVbo = 0, particleVbo = 0, quadInstanceVbo = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
    GLuint postFbo = 0, postColor = 0;
    GLuint outputFbo = 0;  // where the finished frame is (resolveFbo or postFbo)
    // While this is set, Present has nothing to copy and ReadPixels reads framebuffer 0.
    bool inWindow = false;  // the last frame's final pass wrote it into the window's framebuffer
    bool toWindow = false;  // this frame's final pass may write into the window's framebuffer
    bool fxaaOn = true;
    bool lowEnd = false;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    float shadowTexelWorld = 0.0f;  // world units per shadow-map texel
    int width = 0, height = 0, samples = 0;  // the output (frame) size
    int sceneWidth = 0, sceneHeight = 0;     // the 3D scene's size (smaller in the low-end mode)
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Font*, FontTexture> fonts;
    RenderStats stats;
    std::vector<detail::DrawItem> items;
    std::vector<detail::DrawBatch> runs;
    std::vector<Batch> batches;
    std::vector<float> instanceData;
    std::vector<float> quadData;
    int64_t frameCounter = 0;

    bool Init(std::string* error);
    void Release();
    void EnsureTargets(int w, int h, int sceneW, int sceneH, int wantSamples);
    // Runs a full-screen pass of `program` reading `source` into postFbo.
    // A full-screen pass of program over source, into the post target or, when toWindow is
    // set, straight into the window's framebuffer.
    void PostPass(Program& program, GLuint source);
    void EnsureShadowMap(int size);
    GpuMesh* Upload(const std::shared_ptr<const Mesh>& m);
    void SweepMeshes();
    GLuint FontTex(const Font* f);
    void BindMeshInstances(GpuMesh& g, GLuint vbo, size_t firstInstance);
    // Uploads the runs' meshes and fills instanceData and batches, in run order; `camera`
    // writes the colours, else (the shadow pass) only the matrices.
    void PrepareBatches(bool camera);
    void Frame(World& world, int w, int h, const UiDrawList* ui, const std::vector<WorldCanvasDraw>* canvases);
    bool RenderShadows(World& world, const Camera& cam, float aspect, Mat4& lightViewProj);
    void DrawCamera(World& world, const Camera& cam, float aspect, bool shadowsOn, const Mat4& lightViewProj,
                    const std::vector<WorldCanvasDraw>* canvases);
    void DrawBatches(bool transparent);
    // One instanced draw of a batch from the given instance buffer, counted in stats.
    void DrawBatch(const Batch& b, GLuint vbo);
    void DrawParticles(World& world, const Camera& cam, const Mat4& viewProj);
    void DrawWorldTexts(World& world, const Camera& cam, const Mat4& viewProj);
    void DrawQuads(const std::vector<UiQuad>& quads, const Mat4& transform, float glyphThreshold = 0.5f);
    void AddQuad(const UiQuad& q, float threshold);
};

bool Renderer::Impl::Init(std::string* error) {
    std::string log;
    mesh.id = Link(shaders::kMeshVertex, shaders::kMeshFragment, log);
    shadow.id = Link(shaders::kShadowVertex, shaders::kShadowFragment, log);
    sky.id = Link(shaders::kSkyVertex, shaders::kSkyFragment, log);
    particle.id = Link(shaders::kParticleVertex, shaders::kParticleFragment, log);
    quad.id = Link(shaders::kQuadVertex, shaders::kQuadFragment, log);
    // The two post programs share the sky's vertex shader, since all three draw the same three
    // vertices without any buffer.
    fxaa.id = Link(shaders::kSkyVertex, shaders::kFxaaFragment, log);
    upscale.id = Link(shaders::kSkyVertex, shaders::kUpscaleFragment, log);
    // Checked only after all seven links, so the error lists every program that failed and not
    // just the first.
    if (!mesh.id || !shadow.id || !sky.id || !particle.id || !quad.id || !fxaa.id || !upscale.id) {
        if (error) *error = "shader build failed: " + log;
        return false;
    }
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &shadowInstanceVbo);
    glGenBuffers(1, &particleVbo);
    glGenBuffers(1, &quadInstanceVbo);

    // Two triangles per quad: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    const float uiCorners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    // Four vec4s match the 16 floats AddQuad appends, and the two for particles below match the 8
    // floats DrawParticles writes. The instance buffers have to be generated before this point, as
    // the VAOs record their names.
    MakeInstancedQuadVao(quadVao, quadVbo, uiCorners, quadInstanceVbo, 4);
    const float particleCorners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    MakeInstancedQuadVao(particleVao, particleCornerVbo, particleCorners, particleVbo, 2);
    glBindVertexArray(0);
    ready = true;
    return true;
}

// Needs the GL context current. The handles and caches keep their old values afterwards;
// Renderer::Release replaces the whole Impl for that reason.
void Renderer::Impl::Release() {
    if (!ready) return;
    for (auto& [_, g] : meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    for (auto& [_, f] : fonts) glDeleteTextures(1, &f.tex);
    for (GLuint p : {mesh.id, shadow.id, sky.id, particle.id, quad.id, fxaa.id, upscale.id}) glDeleteProgram(p);
    GLuint vaos[] = {emptyVao, quadVao, particleVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {quadVbo, particleCornerVbo, instanceVbo, shadowInstanceVbo, particleVbo, quadInstanceVbo};
    glDeleteBuffers(6, bufs);
    // Targets that were never made, such as the multisampled ones, are still 0, and the glDelete
    // calls skip 0.
    GLuint fbos[] = {msaaFbo, resolveFbo, shadowFbo, postFbo};
    glDeleteFramebuffers(4, fbos);
    glDeleteTextures(1, &postColor);
    GLuint rbs[] = {msaaColor, msaaDepth, resolveDepth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &resolveColor);
    glDeleteTextures(1, &shadowTex);
    ready = false;
}

// Gives the scene targets the scene's size and the post target the frame's size. Storage is
// allocated again only when a size or the sample count differs from the last call.
void Renderer::Impl::EnsureTargets(int w, int h, int sceneW, int sceneH, int wantSamples) {
    if (wantSamples > 1) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Limited before the comparison below: a request for 8 samples on a GPU that stops at 4 is
        // stored as 4 and matches on the next frame, where comparing the raw 8 would rebuild the
        // targets every time.
        wantSamples = std::min(wantSamples, static_cast<int>(maxSamples));
    }
    // One sample is the same as none; Frame reads 0 as drawing straight into resolveFbo.
    if (wantSamples <= 1) wantSamples = 0;
    if (w == width && h == height && sceneW == sceneWidth && sceneH == sceneHeight && wantSamples == samples &&
        resolveFbo)
        return;
    width = w;
    height = h;
    sceneWidth = sceneW;
    sceneHeight = sceneH;
    samples = wantSamples;
    // The names are generated once. A resize only gives the same objects new storage.
    if (!resolveFbo) {
        glGenFramebuffers(1, &resolveFbo);
        glGenTextures(1, &resolveColor);
        glGenRenderbuffers(1, &resolveDepth);
    }
    glBindTexture(GL_TEXTURE_2D, resolveColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneW, sceneH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetLinearSampling();
    glBindRenderbuffer(GL_RENDERBUFFER, resolveDepth);
    // The resolve target carries its own depth because without multisampling the cameras draw into
    // it directly.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, sceneW, sceneH);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, resolveDepth);
    if (!postFbo) {
        glGenFramebuffers(1, &postFbo);
        glGenTextures(1, &postColor);
    }
    glBindTexture(GL_TEXTURE_2D, postColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // This texture is drawn into and copied from but not sampled by a pass here, so its wrap mode
    // can stay at the default.
    SetLinearSampling(false);
    glBindFramebuffer(GL_FRAMEBUFFER, postFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, postColor, 0);
    // When the sample count falls to 0, the multisampled objects keep their last storage and go
    // unused until they are wanted again.
    if (samples) {
        if (!msaaFbo) {
            glGenFramebuffers(1, &msaaFbo);
            glGenRenderbuffers(1, &msaaColor);
            glGenRenderbuffers(1, &msaaDepth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        // Same colour format and size as resolveColor, which the resolving blit in Frame depends
        // on.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, sceneW, sceneH);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, sceneW, sceneH);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::EnsureShadowMap(int size) {
    if (size == shadowSize && shadowFbo) return;
    shadowSize = size;
    if (!shadowFbo) {
        glGenFramebuffers(1, &shadowFbo);
        glGenTextures(1, &shadowTex);
    }
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    SetLinearSampling();
    // With comparison on, a lookup returns whether the reference depth is less than or equal to
    // the stored one, and linear filtering blends the results of neighbouring texels into a softer
    // edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // The framebuffer has depth only, so colour drawing and reading are turned off; some
    // implementations call it incomplete otherwise.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the GPU copy of a mesh, filling it on first use, after a new revision, or when the
// address has passed to another mesh. A null result means there is nothing to draw, and
// PrepareBatches skips the run.
Renderer::Impl::GpuMesh* Renderer::Impl::Upload(const std::shared_ptr<const Mesh>& m) {
    if (!m) return nullptr;
    GpuMesh& g = meshes[m.get()];
    // A freshly inserted entry has an empty owner, which counts as expired, so new and recycled
    // entries take the same path.
    bool stale = g.owner.expired() || g.owner.lock() != m;
    // A rejected mesh is remembered by its revision as well, so Validate does not run again until
    // the mesh changes. It then comes back as null or, if an earlier revision had created the VAO,
    // with no submeshes, which PrepareBatches also skips.
    if (!stale && g.revision == m->revision()) return g.vao ? &g : nullptr;
    g.owner = m;
    g.revision = m->revision();
    g.submeshes.clear();
    if (!m->Validate().empty() || m->positions.empty()) {
        g.submeshes.clear();
        return nullptr;
    }
    // An edited mesh reuses its three GL names and only gets new contents.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    size_t n = m->positions.size();
    // Eight floats per vertex: position, normal and uv, which makes the 32-byte stride used below.
    std::vector<float> verts(n * 8);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = m->positions[i];
        // Missing normals are replaced by straight up and missing uvs by a default Vec2, so the
        // vertex layout is the same for every mesh.
        Vec3 nn = m->normals.empty() ? Vec3::Up() : m->normals[i];
        Vec2 uv = m->uvs.empty() ? Vec2{} : m->uvs[i];
        float* v = &verts[i * 8];
        v[0] = p.x; v[1] = p.y; v[2] = p.z;
        v[3] = nn.x; v[4] = nn.y; v[5] = nn.z;
        v[6] = uv.x; v[7] = uv.y;
    }
    std::vector<uint32_t> indices;
    // The lists are joined into one index buffer: submeshes of 6 and 3 indices become the ranges
    // (0, 6) and (6, 3). The index values need no shift, since all submeshes use the same
    // vertices.
    for (const auto& s : m->submeshes) {
        g.submeshes.emplace_back(static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(s.size()));
        indices.insert(indices.end(), s.begin(), s.end());
    }
    // Bound before the index buffer, because the element buffer binding is stored in the VAO.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    // Only the enabling and the divisors are set here. The pointers depend on the pass and the
    // batch, so BindMeshInstances has to run before each draw.
    for (int a = 3; a < 3 + kMeshInstanceAttribs; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return &g;
}

// Frees the GPU copies of meshes that no longer exist. A mesh destroyed between sweeps keeps its
// buffers until the next one.
void Renderer::Impl::SweepMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the font's texture, uploading the atlas when its version has moved on, and leaves it
// bound to the active texture unit.
GLuint Renderer::Impl::FontTex(const Font* f) {
    FontTexture& t = fonts[f];
    const FontAtlas& atlas = f->atlas();
    if (!t.tex) glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    // While the atlas is empty the version is not recorded, so a later call tries again.
    if (t.version != atlas.version && !atlas.pixels.empty()) {
        // Rows are one byte per texel with no padding; the default alignment of 4 would skew
        // atlases whose width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
        SetLinearSampling();
        t.version = atlas.version;
    }
    return t.tex;
}

void Renderer::Impl::BindMeshInstances(GpuMesh& g, GLuint vbo, size_t firstInstance) {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t stride = kMeshInstanceFloats * sizeof(float);
    // The start is built into the attribute offsets because OpenGL ES 3.0 has no draw call with a
    // base instance. For firstInstance 10 the base is 1480 bytes, and the colour, at float 25, is
    // read from byte 1580.
    const size_t base = firstInstance * stride;
    // (attribute size, offset in floats): model columns, normal matrix columns, colour, emission, flags.
    static constexpr int kLayout[kMeshInstanceAttribs][2] = {{4, 0},  {4, 4},  {4, 8},  {4, 12}, {3, 16},
                                                             {3, 19}, {3, 22}, {4, 25}, {4, 29}, {4, 33}};
    for (int a = 0; a < kMeshInstanceAttribs; ++a)
        glVertexAttribPointer(3 + a, kLayout[a][0], GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(base + kLayout[a][1] * sizeof(float))));
}

namespace {

// Inverse transpose of the upper 3×3 (the cofactors over the determinant), column-major.
void PushNormalMatrix(std::vector<float>& out, const Mat4& m) {
    // Keeps normals perpendicular to stretched faces: a scale of (2, 1, 1) gives the diagonal
    // (0.5, 1, 1).
    float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    float c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    float c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    float det = a * c00 + b * c01 + c * c02;
    // A model flattened to zero scale has no inverse; it gets an all-zero matrix here instead of
    // infinities.
    float k = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    out.insert(out.end(), {c00 * k, c10 * k, c20 * k, c01 * k, c11 * k, c21 * k, c02 * k, c12 * k, c22 * k});
}

void PushInstance(std::vector<float>& out, const Mat4& model, const ColorRGBA& color, const ColorRGBA& emission,
                  float smoothness, bool receive) {
    // The order of these inserts has to follow kLayout. Smoothness travels in the fourth place of
    // the emission, whose alpha is dropped, and of the last four floats only the first carries a
    // value.
    out.insert(out.end(), model.m, model.m + 16);
    PushNormalMatrix(out, model);
    out.insert(out.end(), {color.r, color.g, color.b, color.a});
    out.insert(out.end(), {emission.r, emission.g, emission.b, smoothness});
    out.insert(out.end(), {receive ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f});
}


}  // namespace

// Draws the depth of the shadow casters as seen from the main light and returns whether a map was
// made. On false, lightViewProj is left as the caller set it. One map is made per frame, fitted to
// the camera passed in, and Frame hands it to all cameras.
bool Renderer::Impl::RenderShadows(World& world, const Camera& cam, float aspect, Mat4& lightViewProj) {
    DirectionalLight* light = DirectionalLight::MainIn(world);
    if (!light || !light->shadows || light->shadowStrength <= 0.0f) return false;
    EnsureShadowMap(std::clamp(light->shadowResolution, 256, 4096));

    // The map covers a sphere around the middle of the camera's near view.
    float range = light->shadowDistance;
    Vec3 camPos = cam.transform()->position();
    Vec3 fwd = cam.transform()->forward();
    float radius = range * 0.5f;
    if (!cam.orthographic) {
        float tanHalf = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
        float farH = range * tanHalf, farW = farH * aspect;
        // The root is the distance from the middle of the range to a corner of its far end, and
        // three quarters of it is used. For a range of 40, a field of view of 60 degrees and an
        // aspect of 16:9 that distance is about 51.2, so the radius becomes 38.4 instead of 20.
        radius = std::max(radius, std::sqrt(farH * farH + farW * farW + radius * radius) * 0.75f);
    } else {
        radius = std::max(radius, cam.orthographicSize * std::max(aspect, 1.0f) * 1.42f);
    }
    Vec3 center = camPos + fwd * (range * 0.5f);
    Quat lightRot = light->transform()->rotation();
    Vec3 dir = lightRot * Vec3::Forward();
    // Steady texels: move the centre in whole texels of the light's view.
    Mat4 lightView = Mat4::TRS(Vec3{}, lightRot, Vec3::One()).Inverse();
    // The light view has rotation but no position, so the texel grid is fixed in the world and
    // does not travel with the camera.
    Vec3 lc = lightView.MultiplyPoint3x4(center);
    // A radius of 32 on a 2048 map gives texels of 0.03125 units. Without the rounding below,
    // shadow edges would shimmer as the camera moves; z is left alone because depth does not shift
    // texels.
    float texel = 2.0f * radius / shadowSize;
    shadowTexelWorld = texel;
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    center = lightRot * lc;
    float depthRange = radius * 2.0f + 60.0f;
    // The eye stands 60 units outside the sphere on the light's side, so casters in that stretch
    // still reach the map. The far plane, at 2 * radius + 120, lies 60 units beyond the sphere's
    // other side.
    Vec3 eye = center - dir * (radius + 60.0f);
    Mat4 view = Mat4::TRS(eye, lightRot, Vec3::One()).Inverse();
    Mat4 proj = Mat4::Orthographic(radius, 1.0f, 0.1f, depthRange + 60.0f);
    lightViewProj = proj * view;

    detail::GatherShadowCasters(MeshRenderer::ActiveIn(world), view, radius, items);
    detail::MakeBatches(items, runs);
    PrepareBatches(false);
    // Counted from the gathered items, so it includes those whose mesh PrepareBatches turned down.
    stats.shadowCasters = static_cast<int>(items.size());

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    // A clear obeys the depth mask, so this relies on depth writes having been left on, as
    // DrawCamera does at its end.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Only the faces turned to the light: half the raster work for closed meshes (the normal
    // offset of the lookup keeps lit faces free of acne).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Clockwise is the front, as in the Mesh conventions.
    glFrontFace(GL_CW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep faces, so that a lit surface does
    // not shadow itself.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadow.id);
    glUniformMatrix4fv(shadow.Loc("uViewProj"), 1, GL_FALSE, lightViewProj.m);
    // One upload serves all batches; each draw then points at its own stretch of the buffer.
    StreamFloats(shadowInstanceVbo, instanceData);
    for (const Batch& b : batches) {
        DrawBatch(b, shadowInstanceVbo);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

void Renderer::Impl::PrepareBatches(bool camera) {
    instanceData.clear();
    batches.clear();
    for (const detail::DrawBatch& run : runs) {
        const detail::DrawItem& first = items[run.firstItem];
        // The renderer's mesh, or the coarser stand-in the shadow pass chose for it.
        const std::shared_ptr<Mesh>& own = first.renderer->mesh;
        // The item holds a plain pointer while Upload needs shared ownership to track the mesh's
        // life, so the owner that matches is looked up here.
        GpuMesh* g = Upload(own.get() == first.mesh ? std::shared_ptr<const Mesh>(own) : own->shadowProxy);
        // Skipped before any floats are added, so the start positions of the batches after it stay
        // right.
        if (!g || run.submesh >= g->submeshes.size()) continue;
        // The floats written so far give the start: after runs of 3 and 5 instances the vector
        // holds 296 floats, and 296 / 37 = 8.
        batches.push_back({g, run.submesh, run.shading, run.mirrored, instanceData.size() / kMeshInstanceFloats, run.count});
        for (size_t i = run.firstItem; i < run.firstItem + run.count; ++i) {
            const detail::DrawItem& it = items[i];
            if (camera)
                PushInstance(instanceData, it.model, it.material->color, it.material->emission(),
                             it.material->smoothness, it.renderer->receiveShadows);
            else
                PushInstance(instanceData, it.model, {}, {}, 0.0f, false);
        }
    }
}

void Renderer::Impl::DrawBatch(const Batch& b, GLuint vbo) {
    BindMeshInstances(*b.gpu, vbo, b.firstInstance);
    // First index and count of this submesh within the mesh's joined index buffer. The first is
    // turned into bytes for the draw call: index 36 starts at byte 144.
    auto [first, count] = b.gpu->submeshes[b.submesh];
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<uintptr_t>(first * 4)), static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(b.count);
    // 36 indices drawn for 10 instances count as 120 triangles.
    stats.triangles += static_cast<int>(count / 3 * b.count);
}

// Draws either the transparent batches or all the others from the one instance buffer already
// streamed. The mesh program must be in use, since uShading is set here.
void Renderer::Impl::DrawBatches(bool transparent) {
    for (const Batch& b : batches) {
        if ((b.shading == Shading::Transparent) != transparent) continue;
        glUniform1i(mesh.Loc("uShading"), static_cast<int>(b.shading));
        ++stats.meshBatches;
        // A mirroring model matrix reverses the winding of its triangles. Without the switch,
        // culling would remove the faces turned to the viewer and keep those turned away.
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        DrawBatch(b, instanceVbo);
    }
    // Put back so that whatever is drawn next starts from the usual winding.
    glFrontFace(GL_CW);
}

// Draws one camera's view over what the target already holds: opaque meshes, sky, transparent
// meshes, particles, world texts and world canvases. The order matters because everything after
// the sky is blended and writes no depth.
void Renderer::Impl::DrawCamera(World& world, const Camera& cam, float aspect, bool shadowsOn, const Mat4& lightViewProj,
                                const std::vector<WorldCanvasDraw>* canvases) {
    const EnvironmentSettings& env = RenderEnvironment::CurrentIn(world);
    DirectionalLight* light = DirectionalLight::MainIn(world);

    Mat4 viewProj = cam.viewProjection(aspect);
    Vec3 camPos = cam.transform()->position();

    if (cam.clearFlags == CameraClear::SolidColor) {
        const ColorRGBA& c = cam.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // Sky and depth-only cameras keep the colours in the target, which lets a depth-only
        // camera draw on top of the cameras before it.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // What this camera sees, in drawing order (engine/render/detail/draw_items.h).
    float fogCull = env.fog && env.fogEnd > env.fogStart && cam.clearFlags == CameraClear::Sky ? env.fogEnd : 0.0f;
    // The fog distance passed is fogEnd only for a sky camera with fog on and a real span between
    // start and end; otherwise it is 0.
    detail::GatherCameraItems(MeshRenderer::ActiveIn(world), cam, viewProj, fogCull, items);
    detail::SortCameraItems(items);
    detail::MakeBatches(items, runs);
    PrepareBatches(true);

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets the sky pass at the far plane, where its depth equals the cleared value
    // of 1; a strict less would reject it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glUseProgram(mesh.id);
    glUniformMatrix4fv(mesh.Loc("uViewProj"), 1, GL_FALSE, viewProj.m);
    glUniformMatrix4fv(mesh.Loc("uLightViewProj"), 1, GL_FALSE, lightViewProj.m);
    // One and a half texels in world units, so the offset shrinks as the map gets finer: texels of
    // 0.03125 give about 0.047.
    glUniform1f(mesh.Loc("uShadowNormalOffset"), shadowTexelWorld * 1.5f);
    // Without a light the shader still gets a unit direction, but the light colour sent with it is
    // black.
    Vec3 toLight = light ? -(light->transform()->forward()) : Vec3{0.3f, 0.8f, -0.5f}.Normalized();
    glUniform3f(mesh.Loc("uToLight"), toLight.x, toLight.y, toLight.z);
    if (light)
        SetColor3(mesh.Loc("uLightColor"), light->color, light->intensity);
    else
        glUniform3f(mesh.Loc("uLightColor"), 0.0f, 0.0f, 0.0f);
    SetColor3(mesh.Loc("uAmbientSky"), env.ambientSkyColor, env.ambientIntensity);
    SetColor3(mesh.Loc("uAmbientGround"), env.ambientGroundColor, env.ambientIntensity);
    glUniform3f(mesh.Loc("uCameraPos"), camPos.x, camPos.y, camPos.z);
    SetColor3(mesh.Loc("uFogColor"), env.fogColor);
    glUniform3f(mesh.Loc("uFog"), env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    // Nothing is bound when no map was drawn this frame; the second value of uShadow tells the
    // shader so.
    glBindTexture(GL_TEXTURE_2D, shadowsOn ? shadowTex : 0);
    glUniform1i(mesh.Loc("uShadowMap"), 0);
    // Strength, on or off, and the size of one texel in texture coordinates, which is 0 until a
    // map exists and so avoids a division by zero.
    glUniform3f(mesh.Loc("uShadow"), light ? light->shadowStrength : 0.0f, shadowsOn ? 1.0f : 0.0f,
                shadowSize > 0 ? 1.0f / shadowSize : 0.0f);
    // Uploaded once for both DrawBatches calls. DrawParticles later refills instanceData, but only
    // after the last mesh draw.
    StreamFloats(instanceVbo, instanceData);
    DrawBatches(false);

    // The sky after the opaque meshes, at the far plane: only pixels nothing covers pay for it.
    if (cam.clearFlags == CameraClear::Sky) {
        // The sky leaves the depth buffer alone, so what is blended over it is tested against the
        // meshes only.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky.id);
        glUniformMatrix4fv(sky.Loc("uInvViewProj"), 1, GL_FALSE, viewProj.Inverse().m);
        SetColor3(sky.Loc("uTop"), env.skyTopColor);
        SetColor3(sky.Loc("uHorizon"), env.skyHorizonColor);
        SetColor3(sky.Loc("uGround"), env.groundColor);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        // DrawBatches sets its uniform on the program in use, so the mesh program has to come back
        // before the transparent batches.
        glUseProgram(mesh.id);
    }

    // See-through meshes back to front, then particles, world text and world canvases on
    // top of them (labels stay readable behind a glass gate's panel).
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5 over
    // 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The depth test stays on, so opaque meshes still hide what lies behind them, while blended
    // surfaces do not cut each other out.
    glDepthMask(GL_FALSE);
    DrawBatches(true);
    // Texts and canvases can be looked at from behind, and culling would drop one of their sides.
    glDisable(GL_CULL_FACE);
    DrawParticles(world, cam, viewProj);
    DrawWorldTexts(world, cam, viewProj);
    // The combined matrix takes canvas units directly to clip space, so the quad shader is the
    // same as for the screen UI.
    if (canvases)
        for (const WorldCanvasDraw& c : *canvases)
            if (c.drawList && cam.DrawsLayer(c.layer)) DrawQuads(c.drawList->quads(), viewProj * c.canvasToWorld);
    // Depth writes have to be on again before the next camera or the next shadow pass clears its
    // depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

void Renderer::Impl::DrawParticles(World& world, const Camera& cam, const Mat4& viewProj) {
    // Borrows the mesh passes' vector, whose contents are already in a GL buffer by now.
    instanceData.clear();
    for (ParticleBurst* b : ParticleBurst::ActiveIn(world)) {
        if (!cam.DrawsLayer(b->gameObject()->layer())) continue;
        for (const Particle& p : b->particles()) {
            Vec3 pos = b->WorldPosition(p);
            ColorRGBA c = b->ColorAt(p);
            // Eight floats per particle: position and size in one vec4, colour in the other. The
            // instance count below divides by the same 8.
            instanceData.insert(instanceData.end(), {pos.x, pos.y, pos.z, b->SizeAt(p), c.r, c.g, c.b, c.a});
        }
    }
    if (instanceData.empty()) return;
    glUseProgram(particle.id);
    glUniformMatrix4fv(particle.Loc("uViewProj"), 1, GL_FALSE, viewProj.m);
    // The camera's own axes are passed so the quads can be spread facing the view.
    Vec3 right = cam.transform()->right(), up = cam.transform()->up();
    glUniform3f(particle.Loc("uCamRight"), right.x, right.y, right.z);
    glUniform3f(particle.Loc("uCamUp"), up.x, up.y, up.z);
    glBindVertexArray(particleVao);
    StreamFloats(particleVbo, instanceData);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(instanceData.size() / 8));
    ++stats.drawCalls;
}

// Appends the 16 floats of one quad, which quadVao reads as four vec4s; the last float is padding.
void Renderer::Impl::AddQuad(const UiQuad& q, float threshold) {
    quadData.insert(quadData.end(), {q.rect.x, q.rect.y, q.rect.width, q.rect.height, q.color.r, q.color.g, q.color.b,
                                     q.color.a, q.uv0.x, q.uv0.y, q.uv1.x, q.uv1.y, q.cornerRadius,
                                     q.textured ? 1.0f : 0.0f, threshold, 0.0f});
}

// Draws the quads in list order with as few font switches as that order allows. Blending, depth
// and culling are left as the caller set them.
void Renderer::Impl::DrawQuads(const std::vector<UiQuad>& quads, const Mat4& transform, float glyphThreshold) {
    if (quads.empty()) return;
    glUseProgram(quad.id);
    glUniformMatrix4fv(quad.Loc("uTransform"), 1, GL_FALSE, transform.m);
    glUniform1i(quad.Loc("uAtlas"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(quadVao);
    size_t i = 0;
    while (i < quads.size()) {
        // One draw per run of quads that share a font (plain quads join any run).
        const Font* font = nullptr;
        quadData.clear();
        // A run holds at least one quad, because the font is still null when its first one is
        // tested; so i moves forward on every round. Quads with fonts A, none, A, B make two
        // draws, of three quads and of one.
        size_t j = i;
        for (; j < quads.size(); ++j) {
            const UiQuad& q = quads[j];
            if (q.textured && q.font) {
                if (font && q.font != font) break;
                font = q.font;
            }
            AddQuad(q, glyphThreshold);
        }
        // A run of plain quads alone binds no texture. FontTex may upload a changed atlas here,
        // just before the draw that reads it.
        glBindTexture(GL_TEXTURE_2D, font ? FontTex(font) : 0);
        StreamFloats(quadInstanceVbo, quadData);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(j - i));
        ++stats.drawCalls;
        i = j;
    }
}

void Renderer::Impl::DrawWorldTexts(World& world, const Camera& cam, const Mat4& viewProj) {
    std::vector<UiQuad> quads;
    for (WorldText* t : WorldText::ActiveIn(world)) {
        if (t->text.empty() || !cam.DrawsLayer(t->gameObject()->layer())) continue;
        const Font* font = t->font();
        if (!font) continue;
        TextLayout layout = LayoutText(*font, t->text, t->fontSize, t->alignment, Rect{0.0f, 0.0f, 0.0f, 0.0f});
        Mat4 toWorld = viewProj * t->transform()->localToWorldMatrix();
        // Outline pass first for every glyph, then the fill, so outlines never cover letters.
        for (int pass = 0; pass < 2; ++pass) {
            bool outline = pass == 0;
            // Text without an outline takes only the fill pass.
            if (outline && t->outlineWidth <= 0.0f) continue;
            quads.clear();
            for (const GlyphQuad& g : layout.glyphs) {
                UiQuad q;
                q.rect = g.rect;
                q.color = outline ? t->outlineColor : t->color;
                q.textured = true;
                q.uv0 = g.uv0;
                q.uv1 = g.uv1;
                q.font = font;
                quads.push_back(q);
            }
            // Distance field: 0.5 on the outline, falling by 0.5 over kSdfSpread atlas pixels.
            float spreadInSize = static_cast<float>(Font::kSdfSpread) / Font::kBakeSize;
            // If spreadInSize is 0.125, an outline width of 0.05 gives 0.5 - 0.5 * 0.05 / 0.125 =
            // 0.3. The floor of 0.02 keeps the threshold above the field's lowest value, where the
            // whole glyph rectangle would fill; outlines wider than 0.96 of the spread therefore
            // grow no further.
            float threshold = outline ? std::max(0.5f - 0.5f * t->outlineWidth / spreadInSize, 0.02f) : 0.5f;
            DrawQuads(quads, toWorld, threshold);
        }
    }
}

// Draws one complete frame into the targets that EnsureTargets has sized just before, and leaves
// framebuffer 0 bound.
void Renderer::Impl::Frame(World& world, int w, int h, const UiDrawList* ui,
                           const std::vector<WorldCanvasDraw>* canvases) {
    // The passes below only add to the counters, so they start from zero each frame.
    stats = {};
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The sweep walks every cached mesh, so it runs once in 120 frames, and here at the start,
    // where no batch in use points into the map.
    if (++frameCounter % 120 == 0) SweepMeshes();

    // A copy, because it is sorted here while the world's own list must keep its order. Cameras of
    // equal depth stay in list order.
    std::vector<Camera*> cams = Camera::ActiveIn(world);
    std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    // Shakes sit on the cameras only while they draw.
    const std::vector<CameraShake*>& shakes = CameraShake::ActiveIn(world);
    // Applied before the shadow map too, so the map and the views are fitted to the same camera
    // pose.
    for (CameraShake* s : shakes) s->ApplyShake();

    // Taken from the output size, not the scene size, so rounding in a scaled-down scene does not
    // stretch the picture.
    float aspect = static_cast<float>(w) / h;
    Mat4 lightViewProj;
    bool shadowsOn = false;
    if (!cams.empty() && !lowEnd) {
        // Without a main camera the shadow map is fitted to the first one drawn.
        Camera* mainCam = Camera::MainIn(world);
        shadowsOn = RenderShadows(world, mainCam ? *mainCam : *cams.front(), aspect, lightViewProj);
    }

    GLuint sceneFbo = samples ? msaaFbo : resolveFbo;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    // Set again here because the shadow pass leaves the viewport at the size of its map.
    glViewport(0, 0, sceneWidth, sceneHeight);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Gives the first camera a black background if it clears only depth, and gives a world without
    // cameras a black frame.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* c : cams) DrawCamera(world, *c, aspect, shadowsOn, lightViewProj, canvases);
    for (CameraShake* s : shakes) s->RemoveShake();

    if (samples) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        // Averages the samples into the resolve texture. A multisampled blit cannot scale, so both
        // rectangles are the same.
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, sceneWidth, sceneHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    // Holds unless one of the passes below moves the result. If neither runs, the picture stays in
    // resolveFbo and Present has to copy it, even when drawing to the window was allowed.
    outputFbo = resolveFbo;
    inWindow = false;
    // At most one of the two passes runs. A frame of 1920 by 1080 with a scene of 960 by 540 is
    // upscaled with a factor of 2 each way; FXAA is for scenes at full size without multisampling.
    if (sceneWidth != w || sceneHeight != h) {
        glUseProgram(upscale.id);
        glUniform2f(upscale.Loc("uSceneSize"), static_cast<float>(sceneWidth), static_cast<float>(sceneHeight));
        glUniform2f(upscale.Loc("uScale"), static_cast<float>(w) / sceneWidth, static_cast<float>(h) / sceneHeight);
        PostPass(upscale, resolveColor);
    } else if (fxaaOn && !samples) {
        glUseProgram(fxaa.id);
        glUniform2f(fxaa.Loc("uTexel"), 1.0f / w, 1.0f / h);
        PostPass(fxaa, resolveColor);
    }
    // The UI goes on after the post pass, so it is neither enlarged nor smoothed with the scene.
    glBindFramebuffer(GL_FRAMEBUFFER, inWindow ? 0 : outputFbo);
    glViewport(0, 0, w, h);
    if (ui && !ui->empty()) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Maps x from 0 to w and y from 0 to h onto the target, so UI quads are given in output
        // pixels.
        DrawQuads(ui->quads(), Mat4::Ortho2D(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)));
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The caller puts the program in use and sets its own uniforms first; the part common to both
// passes, the source texture and the three vertices without buffers, is done here.
void Renderer::Impl::PostPass(Program& program, GLuint source) {
    glBindFramebuffer(GL_FRAMEBUFFER, toWindow ? 0 : postFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(program.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform1i(program.Loc("uScene"), 0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    // Recorded even when the pass went to the window, so readers have to look at inWindow as well.
    outputFbo = postFbo;
    inWindow = toWindow;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Without a current context the GL objects die with it; nothing is called here.
Renderer::~Renderer() = default;

bool Renderer::Init(std::string* error) {
    // Calling it again after success does nothing and leaves the error string as it was.
    if (impl_->ready) return true;
    if (!impl_->Init(error)) return false;
    // From now on text is drawn in this process: a glyph nothing prepared is baked when laid out.
    Font::SetBakeOnUse(true);
    return true;
}
bool Renderer::initialized() const { return impl_->ready; }
void Renderer::Release() {
    impl_->Release();
    // A fresh Impl returns the handles, cached uniform locations and sizes to their starting
    // values, so Init can build everything anew.
    impl_ = std::make_unique<Impl>();
}

void Renderer::RenderFrame(World& world, int width, int height, const UiDrawList* screenUi,
                           const std::vector<WorldCanvasDraw>* worldCanvases) {
    if (!impl_->ready) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The public settings are copied on each call, so a change between frames takes effect on the
    // next one.
    impl_->fxaaOn = fxaa && !lowEnd;
    impl_->lowEnd = lowEnd;
    impl_->toWindow = drawToWindow;
    float scale = lowEnd ? std::clamp(lowEndScale, 0.25f, 1.0f) : 1.0f;
    // The two scales multiply, with a floor of a quarter: 0.5 and 0.6 give 0.3, or a scene of 576
    // by 324 for a frame of 1920 by 1080, while 0.5 and 0.4 give 0.2 and are raised to 0.25.
    scale = std::max(scale * std::clamp(sceneScale, 0.25f, 1.0f), 0.25f);
    int sceneW = std::max(static_cast<int>(std::lround(width * scale)), 1);
    int sceneH = std::max(static_cast<int>(std::lround(height * scale)), 1);
    // Has to come before Frame, which takes the scene size and sample count from the targets.
    impl_->EnsureTargets(width, height, sceneW, sceneH, lowEnd ? 0 : msaaSamples);
    impl_->Frame(world, width, height, screenUi, worldCanvases);
}

void Renderer::Finish() {
    // Blocks until the GPU has carried out everything sent so far.
    if (impl_->ready) glFinish();
}

void Renderer::Present(int windowWidth, int windowHeight) {
    // Nothing to copy before the first frame, or when the last pass already wrote into the window.
    if (!impl_->ready || !impl_->outputFbo || impl_->inWindow) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->outputFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A copy at the same size is texel for texel: no filtering to pay for.
    const bool sameSize = windowWidth == impl_->width && windowHeight == impl_->height;
    glBlitFramebuffer(0, 0, impl_->width, impl_->height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// On success the output framebuffer stays bound with its full viewport; false means there is no
// frame yet.
bool Renderer::BindOutputForOverlay() {
    if (!impl_->ready || !impl_->outputFbo) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->outputFbo);
    glViewport(0, 0, impl_->width, impl_->height);
    return true;
}

std::vector<uint8_t> Renderer::ReadPixels() const {
    int w = impl_->width, h = impl_->height;
    // Without a finished frame this comes back filled with zeros, or empty if no target was ever
    // sized.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    if (!impl_->ready || !impl_->outputFbo) return px;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->inWindow ? 0 : impl_->outputFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run bottom-up; files and callers want the top row first.
    size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps each row with its mirror up to the middle: with 5 rows, 0 and 4 then 1 and 3 change
    // places, and row 2 stays.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(h - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

int Renderer::frameWidth() const { return impl_->width; }
int Renderer::frameHeight() const { return impl_->height; }
const RenderStats& Renderer::stats() const { return impl_->stats; }

bool Renderer::WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                        std::string* error) {
    // The bz:: prefix picks the free function; the bare name would find this member and call
    // itself.
    return bz::WritePng(path, width, height, rgba, error);
}

}  // namespace bz
