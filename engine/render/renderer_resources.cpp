// The renderer's GPU resources: shaders, the frame's targets and the shadow map, the GPU
// copies of meshes and font atlases, and what reads or shows the finished frame.
#include <algorithm>
#include <cstring>

#include "engine/render/detail/renderer_impl.h"
#include "engine/render/detail/shaders.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/text/font.h"

namespace bz {

using detail::kMeshInstanceAttribs;
using detail::kMeshInstanceFloats;

namespace {

// The shader or program when its build `status` is set; otherwise its info log goes to `log`,
// it is deleted and 0 comes back.
GLuint Checked(GLuint obj, GLenum status, void (*getParam)(GLuint, GLenum, GLint*),
               void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), void (*destroy)(GLuint), std::string& log) {
    // Starts at 0 so that a query which writes nothing counts as a failure. Taking the GL calls as
    // parameters lets shaders and programs share this path.
    GLint ok = 0;
    getParam(obj, status, &ok);
    if (ok) return obj;
    char buf[2048];
    getLog(obj, sizeof buf, nullptr, buf);
    // Appended, so that one log can gather the messages of several failed builds.
    log += buf;
    destroy(obj);
    return 0;
}

// The context is OpenGL ES (WebGL 2 in the browser) rather than desktop OpenGL.
bool IsGlEs() {
    // The string is null when no context is current, and that case falls through to the desktop
    // answer.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

// Compiles the header that suits the running context followed by the shared body, which lets one
// body serve both kinds of OpenGL. Returns 0 on failure with the reason added to log.
GLuint Compile(GLenum kind, const char* body, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* parts[2] = {IsGlEs() ? shaders::kHeaderEs : shaders::kHeader, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    return Checked(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, log);
}

GLuint Link(const char* vs, const char* fs, std::string& log) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, log);
    // Both stages are compiled before this test, so an error in each shows up in the same log.
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    return Checked(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, log);
}


// A VAO that draws one two-triangle quad per instance: the six corners (x, y) from their own
// static buffer at attribute 0, and `vec4s` per-instance vec4s from instanceVbo at 3, 4, ...
void MakeInstancedQuadVao(GLuint& vao, GLuint& cornerVbo, const float (&corners)[12], GLuint instanceVbo, int vec4s) {
    // instanceVbo must already have its name, because the vertex array records the buffer bound at
    // the time of each pointer call. Later uploads to that name reach the draw without touching
    // the vertex array again.
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &cornerVbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int a = 0; a < vec4s; ++a) {
        glEnableVertexAttribArray(3 + a);
        // Each vec4 is 16 bytes and the stride covers one whole instance: four vec4s make 64
        // bytes, with offsets 0, 16, 32 and 48.
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, vec4s * 16,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(a * 16)));
        // Advances once per instance, so all six corners of a quad read the same values.
        glVertexAttribDivisor(3 + a, 1);
    }
}

// Linear filtering for the bound 2D texture, clamped at its edges unless asked otherwise.
void SetLinearSampling(bool clampToEdge = true) {
    // GL's default minifying filter expects mipmaps, and a texture without them would be
    // incomplete and read as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!clampToEdge) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The VAO of a joined draw: per-vertex attributes from its own buffers (position only for
// the shadow map; else position, normal, uv, colour, emission, flags at the locations the
// instanced path feeds per instance). The model and normal matrices are left off.
void MakeJoinedVao(GLuint& vao, GLuint& vbo, GLuint& ebo, bool camera) {
    // Leaves the new vertex array bound, and both buffers empty until PrepareBatches streams into
    // them.
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Recorded in the vertex array, so drawing later needs no separate bind of the index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    const int floats = camera ? detail::kJoinedVertexFloats : detail::kJoinedShadowVertexFloats;
    // (location, size, offset in floats)
    static constexpr int kLayout[6][3] = {{0, 3, 0}, {1, 3, 3}, {2, 2, 6}, {10, 4, 8}, {11, 4, 12}, {12, 1, 16}};
    for (int a = 0; a < (camera ? 6 : 1); ++a) {
        glEnableVertexAttribArray(kLayout[a][0]);
        // The flags attribute supplies one float and GL fills in the rest. The last camera
        // attribute ends at float 17, and the vertices built for joining must keep this same
        // order.
        glVertexAttribPointer(kLayout[a][0], kLayout[a][1], GL_FLOAT, GL_FALSE, floats * 4,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(kLayout[a][2] * 4)));
    }
}

}  // namespace

// Builds the programs first and creates buffers only when all of them linked. On failure ready
// stays false, which keeps the rest of the renderer from drawing.
bool Renderer::Impl::Init(std::string* error) {
    std::string log;
    mesh.id = Link(shaders::kMeshVertex, shaders::kMeshFragment, log);
    shadow.id = Link(shaders::kShadowVertex, shaders::kShadowFragment, log);
    sky.id = Link(shaders::kSkyVertex, shaders::kSkyFragment, log);
    particle.id = Link(shaders::kParticleVertex, shaders::kParticleFragment, log);
    quad.id = Link(shaders::kQuadVertex, shaders::kQuadFragment, log);
    // Edge smoothing and enlargement borrow the sky's vertex shader, since all three draw one
    // screen-filling triangle without vertex buffers.
    fxaa.id = Link(shaders::kSkyVertex, shaders::kFxaaFragment, log);
    upscale.id = Link(shaders::kSkyVertex, shaders::kUpscaleFragment, log);
    if (!mesh.id || !shadow.id || !sky.id || !particle.id || !quad.id || !fxaa.id || !upscale.id) {
        if (error) *error = "shader build failed: " + log;
        return false;
    }
    glGenVertexArrays(1, &emptyVao);
    // These names have to exist before the vertex arrays below are made, because those arrays
    // record them.
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &shadowInstanceVbo);
    glGenBuffers(1, &particleVbo);
    glGenBuffers(1, &quadInstanceVbo);

    // Corners run from 0 to 1, to be stretched by each quad's rectangle. The particle corners
    // further down run from -0.5 to 0.5 so that a particle is centred on its position.
    const float uiCorners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    MakeInstancedQuadVao(quadVao, quadVbo, uiCorners, quadInstanceVbo, 4);
    const float particleCorners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    MakeInstancedQuadVao(particleVao, particleCornerVbo, particleCorners, particleVbo, 2);
    // The last slot belongs to the shadow pass and reads positions alone; the slots before it
    // carry full vertices, one slot per shading.
    for (int j = 0; j <= kShadowJoined; ++j) MakeJoinedVao(joined[j].vao, joined[j].vbo, joined[j].ebo, j != kShadowJoined);
    glBindVertexArray(0);
    ready = true;
    return true;
}

// Deletes by name without clearing the names, so this object cannot be initialised again.
// Renderer::Release swaps in a fresh one for that reason.
void Renderer::Impl::Release() {
    if (!ready) return;
    for (auto& [_, g] : meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    for (auto& [_, f] : fonts) glDeleteTextures(1, &f.tex);
    for (JoinedDraw& j : joined) {
        glDeleteVertexArrays(1, &j.vao);
        glDeleteBuffers(1, &j.vbo);
        glDeleteBuffers(1, &j.ebo);
    }
    for (GLuint p : {mesh.id, shadow.id, sky.id, particle.id, quad.id, fxaa.id, upscale.id}) glDeleteProgram(p);
    GLuint vaos[] = {emptyVao, quadVao, particleVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {quadVbo, particleCornerVbo, instanceVbo, shadowInstanceVbo, particleVbo, quadInstanceVbo};
    glDeleteBuffers(6, bufs);
    // Some of these may never have been created, such as the multisampled target; GL ignores the
    // name 0 when deleting.
    GLuint fbos[] = {msaaFbo, resolveFbo, shadowFbo, postFbo};
    glDeleteFramebuffers(4, fbos);
    glDeleteTextures(1, &postColor);
    GLuint rbs[] = {msaaColor, msaaDepth, resolveDepth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &resolveColor);
    glDeleteTextures(1, &shadowTex);
    ready = false;
}

// Gives the targets their sizes: the scene targets get the scaled size, the post target the full
// one. RenderFrame calls it for each frame, so the usual case must leave early.
void Renderer::Impl::EnsureTargets(int w, int h, int sceneW, int sceneH, int wantSamples) {
    if (wantSamples > 1) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // A request beyond the driver's limit is lowered, since GL would reject the storage: 8
        // wanted with a limit of 4 gives 4.
        wantSamples = std::min(wantSamples, static_cast<int>(maxSamples));
    }
    // One sample is the same as none, and 0 is what the rest of the code tests for. Doing this
    // before the comparison below stops a request for 1 from rebuilding the targets each frame.
    if (wantSamples <= 1) wantSamples = 0;
    if (w == width && h == height && sceneW == sceneWidth && sceneH == sceneHeight && wantSamples == samples &&
        resolveFbo)
        return;
    width = w;
    height = h;
    sceneWidth = sceneW;
    sceneHeight = sceneH;
    samples = wantSamples;
    // Names are made once and kept; a change of size only gives them new storage.
    if (!resolveFbo) {
        glGenFramebuffers(1, &resolveFbo);
        glGenTextures(1, &resolveColor);
        glGenRenderbuffers(1, &resolveDepth);
    }
    glBindTexture(GL_TEXTURE_2D, resolveColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneW, sceneH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetLinearSampling();
    glBindRenderbuffer(GL_RENDERBUFFER, resolveDepth);
    // The resolve target has its own depth buffer because the scene is drawn straight into it when
    // multisampling is off.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, sceneW, sceneH);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, resolveDepth);
    if (!postFbo) {
        glGenFramebuffers(1, &postFbo);
        glGenTextures(1, &postColor);
    }
    glBindTexture(GL_TEXTURE_2D, postColor);
    // No depth buffer goes with this one: the full-screen pass and the UI both run with the depth
    // test off.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetLinearSampling(false);
    glBindFramebuffer(GL_FRAMEBUFFER, postFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, postColor, 0);
    if (samples) {
        if (!msaaFbo) {
            glGenFramebuffers(1, &msaaFbo);
            glGenRenderbuffers(1, &msaaColor);
            glGenRenderbuffers(1, &msaaDepth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        // Colour and depth must have the same sample count, or the framebuffer is incomplete. Both
        // use the lowered value, not the one asked for.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, sceneW, sceneH);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, sceneW, sceneH);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Keeps one square depth texture and gives it new storage when the requested resolution changes.
// Leaves framebuffer 0 bound, so RenderShadows binds its own afterwards.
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
    // Makes a lookup return the result of a depth comparison instead of the depth itself. Together
    // with linear filtering, the results of neighbouring texels are blended, which softens the
    // edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    // There is no colour attachment, so colour output and reading are turned off; a desktop driver
    // may otherwise call the framebuffer incomplete. The plural call is used because OpenGL ES
    // lacks the singular one.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the GPU copy of a mesh, building it on first use and again when the revision changes. A
// change to a mesh that does not raise its revision is not seen here.
Renderer::Impl::GpuMesh* Renderer::Impl::Upload(const std::shared_ptr<const Mesh>& m) {
    if (!m) return nullptr;
    GpuMesh& g = meshes[m.get()];
    // The cache is keyed by address, and a new mesh may land where a dead one was. Comparing the
    // owner catches that even if the revisions agree, and a new entry counts as stale because its
    // owner is empty.
    bool stale = g.owner.expired() || g.owner.lock() != m;
    if (!stale && g.revision == m->revision()) return g.vao ? &g : nullptr;
    g.owner = m;
    g.revision = m->revision();
    // Cleared before validation on purpose: an entry that had buffers before its mesh turned
    // invalid is returned on later calls with no submeshes. Callers must therefore check the
    // submesh index as well as the pointer.
    g.submeshes.clear();
    if (!m->Validate().empty() || m->positions.empty()) {
        g.submeshes.clear();
        return nullptr;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    size_t n = m->positions.size();
    std::vector<float> verts(n * 8);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = m->positions[i];
        // Missing normals point up and missing texture coordinates are zero, so each vertex has
        // the same eight floats and one layout fits all meshes.
        Vec3 nn = m->normals.empty() ? Vec3::Up() : m->normals[i];
        Vec2 uv = m->uvs.empty() ? Vec2{} : m->uvs[i];
        float* v = &verts[i * 8];
        v[0] = p.x; v[1] = p.y; v[2] = p.z;
        v[3] = nn.x; v[4] = nn.y; v[5] = nn.z;
        v[6] = uv.x; v[7] = uv.y;
    }
    std::vector<uint32_t> indices;
    for (const auto& s : m->submeshes) {
        // Submeshes share one index buffer and are kept as start and count: sizes 36 and 12 become
        // (0, 36) and (36, 12).
        g.submeshes.emplace_back(static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(s.size()));
        indices.insert(indices.end(), s.begin(), s.end());
    }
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
    // The per-instance attributes are only switched on here. Their pointers are unset until
    // BindMeshInstances supplies them, so it must run before each instanced draw of this mesh.
    for (int a = 3; a < 3 + kMeshInstanceAttribs; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return &g;
}

// Frees the GPU copies of meshes nobody owns any more. The cache holds weak references, so it does
// not keep a mesh alive itself.
void Renderer::Impl::SweepMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            // Erasing yields the next entry, so the iterator is advanced only in the other branch.
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the font's atlas texture, uploading the whole atlas when its version has moved on. It
// changes the binding of the active texture unit, so that unit must be the one meant for the
// atlas.
GLuint Renderer::Impl::FontTex(const Font* f) {
    FontTexture& t = fonts[f];
    const FontAtlas& atlas = f->atlas();
    if (!t.tex) glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    if (t.version != atlas.version && !atlas.pixels.empty()) {
        // Rows are one byte per pixel and tightly packed. With GL's default alignment of 4, an
        // atlas 513 wide would be read as 516 bytes a row and come out slanted.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
        SetLinearSampling();
        t.version = atlas.version;
    }
    return t.tex;
}

// Leaves the mesh's vertex array bound with its instance attributes starting at firstInstance,
// ready for the draw.
void Renderer::Impl::BindMeshInstances(GpuMesh& g, GLuint vbo, size_t firstInstance) {
    glBindVertexArray(g.vao);
    // Must come before the pointer calls, which record whichever array buffer is bound. The shadow
    // and camera passes use different buffers with the same mesh, so the pointers cannot be kept
    // from one to the other.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t stride = kMeshInstanceFloats * sizeof(float);
    // One instance is 37 floats, or 148 bytes, so a batch that starts at instance 5 reads from
    // byte 740.
    const size_t base = firstInstance * stride;
    // (attribute size, offset in floats): model columns, normal matrix columns, colour, emission, flags.
    static constexpr int kLayout[kMeshInstanceAttribs][2] = {{4, 0},  {4, 4},  {4, 8},  {4, 12}, {3, 16},
                                                             {3, 19}, {3, 22}, {4, 25}, {4, 29}, {4, 33}};
    for (int a = 0; a < kMeshInstanceAttribs; ++a)
        glVertexAttribPointer(3 + a, kLayout[a][0], GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(base + kLayout[a][1] * sizeof(float))));
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Without a current context the GL objects die with it; nothing is called here.
Renderer::~Renderer() = default;

Result<void> Renderer::Init() {
    // A second call while initialised succeeds without building anything again.
    if (impl_->ready) return {};
    std::string error;
    if (!impl_->Init(&error)) return Error{"", "", "", error};
    // From now on text is drawn in this process: a glyph nothing prepared is baked when laid out.
    Font::SetBakeOnUse(true);
    return {};
}
bool Renderer::initialized() const { return impl_->ready; }
void Renderer::Release() {
    impl_->Release();
    // A new Impl starts with empty names, caches and counters, which is what lets Init run again.
    // The frame size and statistics of the last frame are lost with the old one.
    impl_ = std::make_unique<Impl>();
}

void Renderer::Finish() {
    if (impl_->ready) glFinish();
}

void Renderer::Present(int windowWidth, int windowHeight) {
    // Does nothing before the first frame, or when the last full-screen pass already went to the
    // window.
    if (!impl_->ready || !impl_->outputFbo || impl_->inWindow) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->outputFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A copy at the same size is texel for texel: no filtering to pay for.
    const bool sameSize = windowWidth == impl_->width && windowHeight == impl_->height;
    glBlitFramebuffer(0, 0, impl_->width, impl_->height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    // Leaves the window's framebuffer bound for both reading and drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::BindOutputForOverlay() {
    if (!impl_->ready || !impl_->outputFbo) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->outputFbo);
    glViewport(0, 0, impl_->width, impl_->height);
    return true;
}

std::vector<uint8_t> Renderer::ReadPixels() const {
    int w = impl_->width, h = impl_->height;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    // Without a frame to read, the caller gets the zero-filled buffer as it is, so success cannot
    // be told from the return value alone.
    if (!impl_->ready || !impl_->outputFbo) return px;
    // When the frame went to the window, its pixels are in framebuffer 0, so they have to be read
    // before the window system swaps or clears it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->inWindow ? 0 : impl_->outputFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run bottom-up; files and callers want the top row first.
    size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in and stops at the middle: with 5 rows, 0 trades with 4 and 1
    // with 3, while row 2 stays.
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
    // The namespace qualifier is needed: a bare WritePng would find this member first and call
    // itself without end.
    return bz::WritePng(path, width, height, rgba, error);
}

}  // namespace bz
