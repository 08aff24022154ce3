// The renderer's drawing passes: the shadow map, each camera's opaque batches, sky,
// transparent meshes, particles, world text and world canvases, then the full-screen pass
// (edge smoothing or enlargement) and the screen-space UI.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/fx/camera_shake.h"
#include "engine/fx/particle_burst.h"
#include "engine/render/camera.h"
#include "engine/render/detail/renderer_impl.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_environment.h"
#include "engine/render/renderer.h"
#include "engine/render/world_text.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace bz {

using detail::kMeshInstanceFloats;

namespace {

// Alpha is dropped and k scales the three channels, so a light's intensity or the ambient
// intensity can be folded into the colour. It writes to the program in use, so glUseProgram must
// come first.
void SetColor3(GLint loc, const ColorRGBA& c, float k = 1.0f) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }

// Replaces the contents of a per-frame buffer.
void StreamFloats(GLuint vbo, const std::vector<float>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The store is specified anew each time, so a draw still queued on the old contents is not
    // disturbed. The buffer's name stays the same, which keeps vertex arrays that already point at
    // it valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
}

// Inverse transpose of the upper 3×3 (the cofactors over the determinant), column-major.
void PushNormalMatrix(std::vector<float>& out, const Mat4& m) {
    // Normals need this matrix because a plain model matrix tilts them under uneven scale. With
    // scale (2, 1, 1) the cofactors on the diagonal are 1, 2, 2 and the determinant is 2, which
    // gives 0.5, 1, 1.
    float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    float c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    float c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    float det = a * c00 + b * c01 + c * c02;
    // A mesh flattened to nothing has no inverse. Its normal matrix becomes all zeros here, where
    // a division would put infinities into the instance data.
    float k = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    out.insert(out.end(), {c00 * k, c10 * k, c20 * k, c01 * k, c11 * k, c21 * k, c02 * k, c12 * k, c22 * k});
}

// Appends one instance as 37 floats: 16 model, 9 normal matrix, 4 colour, 3 emission plus
// smoothness, and 4 flags. The order and widths must match the layout table in BindMeshInstances,
// and PrepareBatches divides by the same stride to find an instance's index.
void PushInstance(std::vector<float>& out, const Mat4& model, const ColorRGBA& color, const ColorRGBA& emission,
                  float smoothness, bool receive) {
    out.insert(out.end(), model.m, model.m + 16);
    PushNormalMatrix(out, model);
    out.insert(out.end(), {color.r, color.g, color.b, color.a});
    out.insert(out.end(), {emission.r, emission.g, emission.b, smoothness});
    out.insert(out.end(), {receive ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f});
}

}  // namespace

// Returns false before touching lightViewProj or any GL state when there is nothing to cast; the
// frame then goes on unshadowed. Otherwise it fits an orthographic box around a sphere, draws the
// casters' depth into it and hands the matrix back for the camera passes. It overwrites items,
// runs, batches and instanceData, so it has to finish before DrawCamera fills them again.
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
        // The square root is the distance from the sphere's centre to a far corner of the view,
        // and three quarters of it trades the outermost corners for finer texels. A range of 40
        // with a 90 degree view and aspect 1 gives sqrt(1600 + 1600 + 400) = 60, so the radius is
        // 45.
        radius = std::max(radius, std::sqrt(farH * farH + farW * farW + radius * radius) * 0.75f);
    } else {
        // The factor is just above the square root of two, enough to reach the corner of a square
        // whose half side is the larger of the view's two extents.
        radius = std::max(radius, cam.orthographicSize * std::max(aspect, 1.0f) * 1.42f);
    }
    Vec3 center = camPos + fwd * (range * 0.5f);
    Quat lightRot = light->transform()->rotation();
    Vec3 dir = lightRot * Vec3::Forward();
    // Steady texels: move the centre in whole texels of the light's view.
    Mat4 lightView = Mat4::TRS(Vec3{}, lightRot, Vec3::One()).Inverse();
    Vec3 lc = lightView.MultiplyPoint3x4(center);
    // World size of one shadow texel: a radius of 64 on a 512 map gives 128 / 512 = 0.25.
    // DrawCamera reuses it through shadowTexelWorld to scale the normal offset with the map's
    // coarseness.
    float texel = 2.0f * radius / shadowSize;
    shadowTexelWorld = texel;
    // With a texel of 0.25, an x of 1.03 becomes 1.0 and stays there until the camera has moved a
    // whole texel; without this, shadow edges would crawl as the camera moves. Depth is left
    // alone, since sliding along the light does not shift the texel grid.
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    // The light view above was built without a translation, so the rotation alone leads back to
    // world space.
    center = lightRot * lc;
    float depthRange = radius * 2.0f + 60.0f;
    // The eye stands 60 units outside the sphere, so casters between it and the sphere still throw
    // shadows into view. For a radius of 45 the sphere spans depths 60 to 150, and the far plane
    // lies at 150 + 60 = 210.
    Vec3 eye = center - dir * (radius + 60.0f);
    Mat4 view = Mat4::TRS(eye, lightRot, Vec3::One()).Inverse();
    Mat4 proj = Mat4::Orthographic(radius, 1.0f, 0.1f, depthRange + 60.0f);
    lightViewProj = proj * view;

    detail::GatherShadowCasters(MeshRenderer::ActiveIn(world), view, radius, items);
    detail::MakeBatches(items, runs);
    // Without the camera flag, materials are not read and small meshes go to the joined slot that
    // holds positions alone.
    PrepareBatches(false);
    stats.shadowCasters = static_cast<int>(items.size());

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Only the faces turned to the light: half the raster work for closed meshes (the normal
    // offset of the lookup keeps lit faces free of acne).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep faces, so that a surface does not
    // shadow itself through rounding. It is switched off again after the loop, or the camera
    // passes would be offset too.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadow.id);
    glUniformMatrix4fv(shadow.Loc("uViewProj"), 1, GL_FALSE, lightViewProj.m);
    StreamFloats(shadowInstanceVbo, instanceData);
    for (const Batch& b : batches) {
        DrawBatch(b, shadowInstanceVbo);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

// Turns the runs of items into draws. Small meshes are appended to a shared geometry for their
// slot, while the others get a stretch of instanceData. The caller must still stream instanceData
// itself, but joined geometry is uploaded here.
void Renderer::Impl::PrepareBatches(bool camera) {
    instanceData.clear();
    batches.clear();
    for (JoinedDraw& j : joined) j.geometry.Clear();
    for (const detail::DrawBatch& run : runs) {
        const detail::DrawItem& first = items[run.firstItem];
        if (detail::Joinable(run, *first.mesh)) {
            // Camera passes keep one joined slot per shading, because DrawBatches sets the shading
            // once for a whole draw. The shadow pass has no shadings to keep apart and uses a
            // single slot of its own.
            const int j = camera ? static_cast<int>(run.shading) : kShadowJoined;
            detail::JoinedGeometry& geo = joined[j].geometry;
            const bool firstRun = geo.items == 0;
            for (size_t i = run.firstItem; i < run.firstItem + run.count; ++i) detail::AppendJoined(items[i], camera, geo);
            // The first run that really adds geometry places the slot's one batch, and later runs
            // only grow it. Its count stays 0 until the loop at the end, when all runs are in.
            if (firstRun && geo.items > 0) batches.push_back({nullptr, 0, run.shading, false, 0, 0, j});
            continue;
        }
        // The renderer's mesh, or the coarser stand-in the shadow pass chose for it.
        const std::shared_ptr<Mesh>& own = first.renderer->mesh;
        // Upload needs the shared pointer to notice when a mesh has died, so the item's raw
        // pointer only serves to tell which of the two meshes was chosen.
        GpuMesh* g = Upload(own.get() == first.mesh ? std::shared_ptr<const Mesh>(own) : own->shadowProxy);
        // A run that cannot be drawn is dropped before it adds instances, so the first-instance
        // indices of later batches stay right.
        if (!g || run.submesh >= g->submeshes.size()) continue;
        // The first instance is computed before this run's data is appended: after batches of 2
        // and 3 instances the next one starts at 5. The batch keeps a pointer into the mesh cache,
        // so no entry may be removed or moved until the batches are drawn.
        batches.push_back({g, run.submesh, run.shading, run.mirrored, instanceData.size() / kMeshInstanceFloats, run.count});
        for (size_t i = run.firstItem; i < run.firstItem + run.count; ++i) {
            const detail::DrawItem& it = items[i];
            // The shadow pass fills the material fields with neutral values to keep the stride, so
            // both passes can share BindMeshInstances.
            if (camera)
                PushInstance(instanceData, it.model, it.material->color, it.material->emission(),
                             it.material->smoothness, it.renderer->receiveShadows);
            else
                PushInstance(instanceData, it.model, {}, {}, 0.0f, false);
        }
    }
    for (Batch& b : batches) {
        if (b.joined < 0) continue;
        JoinedDraw& j = joined[b.joined];
        b.count = j.geometry.items;
        StreamFloats(j.vbo, j.geometry.vertices);
        // The element buffer binding belongs to the vertex array, so this must be bound before the
        // indices are uploaded. Otherwise they would go to whichever vertex array was bound last.
        glBindVertexArray(j.vao);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(j.geometry.indices.size() * sizeof(uint32_t)),
                     j.geometry.indices.data(), GL_STREAM_DRAW);
        glBindVertexArray(0);
    }
}

// Draws one batch with the program already in use, from its joined geometry or as instances out of
// vbo. Both the shadow pass and the camera passes come through here, so the draw, instance and
// triangle counts cover both.
void Renderer::Impl::DrawBatch(const Batch& b, GLuint vbo) {
    if (b.joined >= 0) {
        // The instanced path's per-instance matrices, as constants: the identity (the
        // vertices are in world space already).
        glVertexAttrib4f(3, 1.0f, 0.0f, 0.0f, 0.0f);
        glVertexAttrib4f(4, 0.0f, 1.0f, 0.0f, 0.0f);
        glVertexAttrib4f(5, 0.0f, 0.0f, 1.0f, 0.0f);
        glVertexAttrib4f(6, 0.0f, 0.0f, 0.0f, 1.0f);
        // The normal matrix, also the identity. These constants take effect because the joined
        // vertex array leaves locations 3 to 9 disabled, and they are set for each draw because a
        // vertex array does not store them.
        glVertexAttrib3f(7, 1.0f, 0.0f, 0.0f);
        glVertexAttrib3f(8, 0.0f, 1.0f, 0.0f);
        glVertexAttrib3f(9, 0.0f, 0.0f, 1.0f);
        const JoinedDraw& j = joined[b.joined];
        glBindVertexArray(j.vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(j.geometry.indices.size()), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.instances += static_cast<int>(b.count);
        stats.triangles += static_cast<int>(j.geometry.indices.size() / 3);
        return;
    }
    // OpenGL 3.3 has no instanced draw with a base instance, so the attribute pointers are moved
    // to the batch's first instance before the draw.
    BindMeshInstances(*b.gpu, vbo, b.firstInstance);
    auto [first, count] = b.gpu->submeshes[b.submesh];
    // Submesh starts are counted in indices and GL wants bytes, four to an index: a submesh
    // starting at index 36 begins at byte 144.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<uintptr_t>(first * 4)), static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(b.count);
    stats.triangles += static_cast<int>(count / 3 * b.count);
}

// Draws either the transparent batches or all the others, in the order PrepareBatches left them.
// The mesh program must be current and instanceVbo filled, since neither is done here.
void Renderer::Impl::DrawBatches(bool transparent) {
    for (const Batch& b : batches) {
        if ((b.shading == Shading::Transparent) != transparent) continue;
        glUniform1i(mesh.Loc("uShading"), static_cast<int>(b.shading));
        ++stats.meshBatches;
        // A mirrored transform reverses the triangles' winding, so the front face is flipped or
        // culling would show the inside. Joined batches carry false, so their triangles must
        // already be wound clockwise.
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        DrawBatch(b, instanceVbo);
    }
    glFrontFace(GL_CW);
}

// Draws one camera over whatever earlier cameras left in the bound target. Opaque meshes go first
// to fill the depth buffer, the sky takes what is left, and blended things follow without writing
// depth. The caller sets the framebuffer and viewport.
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
        // Depth alone is cleared, so this camera is not hidden by an earlier one. With a sky the
        // colour is painted later, and with the remaining clear modes the earlier image shows
        // through.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // What this camera sees, in drawing order (engine/render/detail/draw_items.h).
    float fogCull = env.fog && env.fogEnd > env.fogStart && cam.clearFlags == CameraClear::Sky ? env.fogEnd : 0.0f;
    // Each step feeds the next: runs refer to items by index, so sorting has to come before they
    // are cut. The fog limit is passed as 0 unless fog is on, its range is not empty and the
    // camera clears to the sky.
    detail::GatherCameraItems(MeshRenderer::ActiveIn(world), cam, viewProj, fogCull, items);
    detail::SortCameraItems(items);
    detail::MakeBatches(items, runs);
    PrepareBatches(true);

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal matters for the sky, whose depth equals the cleared value at the far plane; a
    // strict test would reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glUseProgram(mesh.id);
    glUniformMatrix4fv(mesh.Loc("uViewProj"), 1, GL_FALSE, viewProj.m);
    glUniformMatrix4fv(mesh.Loc("uLightViewProj"), 1, GL_FALSE, lightViewProj.m);
    glUniform1f(mesh.Loc("uShadowNormalOffset"), shadowTexelWorld * 1.5f);
    // A light shines along its forward axis, so the direction towards it is the negative. Without
    // a light the fixed direction is paired with a black light colour, leaving the ambient terms
    // to light the scene.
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
    glBindTexture(GL_TEXTURE_2D, shadowsOn ? shadowTex : 0);
    glUniform1i(mesh.Loc("uShadowMap"), 0);
    // Packs strength, an on/off flag and the size of a texel in texture coordinates. The last is
    // guarded because no shadow map exists until a frame first needs one.
    glUniform3f(mesh.Loc("uShadow"), light ? light->shadowStrength : 0.0f, shadowsOn ? 1.0f : 0.0f,
                shadowSize > 0 ? 1.0f / shadowSize : 0.0f);
    // One upload serves both DrawBatches calls below, since opaque and transparent batches index
    // into the same buffer.
    StreamFloats(instanceVbo, instanceData);
    DrawBatches(false);

    // The sky after the opaque meshes, at the far plane: only pixels nothing covers pay for it.
    if (cam.clearFlags == CameraClear::Sky) {
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky.id);
        glUniformMatrix4fv(sky.Loc("uInvViewProj"), 1, GL_FALSE, viewProj.Inverse().m);
        SetColor3(sky.Loc("uTop"), env.skyTopColor);
        SetColor3(sky.Loc("uHorizon"), env.skyHorizonColor);
        SetColor3(sky.Loc("uGround"), env.groundColor);
        // A core context refuses to draw without a vertex array, even when the vertices come from
        // the shader alone. One oversized triangle covers the screen.
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        // DrawBatches sets uShading on the current program, so the mesh program has to be back
        // before the transparent draw. Its other uniforms are still in place.
        glUseProgram(mesh.id);
    }

    // See-through meshes back to front, then particles, world text and world canvases on
    // top of them (labels stay readable behind a glass gate's panel).
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 ×
    // 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawBatches(true);
    glDisable(GL_CULL_FACE);
    DrawParticles(world, cam, viewProj);
    DrawWorldTexts(world, cam, viewProj);
    if (canvases)
        for (const WorldCanvasDraw& c : *canvases)
            if (c.drawList && cam.DrawsLayer(c.layer)) DrawQuads(c.drawList->quads(), viewProj * c.canvasToWorld);
    // Depth writes must be back on here: the next camera and the next shadow pass clear depth
    // before anything else, and a clear obeys this mask.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

void Renderer::Impl::DrawParticles(World& world, const Camera& cam, const Mat4& viewProj) {
    // The scratch vector is free to reuse, because the meshes' instances were already copied to
    // instanceVbo.
    instanceData.clear();
    for (ParticleBurst* b : ParticleBurst::ActiveIn(world)) {
        if (!cam.DrawsLayer(b->gameObject()->layer())) continue;
        for (const Particle& p : b->particles()) {
            Vec3 pos = b->WorldPosition(p);
            ColorRGBA c = b->ColorAt(p);
            // Eight floats, read by particleVao as two vec4s: position with size, then colour. The
            // instance count below divides by the same eight.
            instanceData.insert(instanceData.end(), {pos.x, pos.y, pos.z, b->SizeAt(p), c.r, c.g, c.b, c.a});
        }
    }
    if (instanceData.empty()) return;
    glUseProgram(particle.id);
    glUniformMatrix4fv(particle.Loc("uViewProj"), 1, GL_FALSE, viewProj.m);
    // The camera's own axes span each quad, so particles face the viewer whatever the emitter's
    // rotation.
    Vec3 right = cam.transform()->right(), up = cam.transform()->up();
    glUniform3f(particle.Loc("uCamRight"), right.x, right.y, right.z);
    glUniform3f(particle.Loc("uCamUp"), up.x, up.y, up.z);
    glBindVertexArray(particleVao);
    StreamFloats(particleVbo, instanceData);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(instanceData.size() / 8));
    ++stats.drawCalls;
}

void Renderer::Impl::AddQuad(const UiQuad& q, float threshold) {
    // Sixteen floats, matching the four vec4s per instance of quadVao: rectangle, colour, the two
    // texture corners, then radius, textured flag, threshold and padding.
    quadData.insert(quadData.end(), {q.rect.x, q.rect.y, q.rect.width, q.rect.height, q.color.r, q.color.g, q.color.b,
                                     q.color.a, q.uv0.x, q.uv0.y, q.uv1.x, q.uv1.y, q.cornerRadius,
                                     q.textured ? 1.0f : 0.0f, threshold, 0.0f});
}

// Draws quads in list order, since later ones must cover earlier ones. The transform leads
// straight to clip space; blending and depth state are left to the caller.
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
        size_t j = i;
        for (; j < quads.size(); ++j) {
            const UiQuad& q = quads[j];
            if (q.textured && q.font) {
                // Quads with font A, none, A, B make two draws: the first three, then the last.
                // The run's first quad cannot break, because font is still null, so each round
                // moves forward.
                if (font && q.font != font) break;
                font = q.font;
            }
            AddQuad(q, glyphThreshold);
        }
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
        // Despite the name, this goes all the way to clip space, which is what DrawQuads expects.
        Mat4 toWorld = viewProj * t->transform()->localToWorldMatrix();
        // Outline pass first for every glyph, then the fill, so outlines never cover letters.
        for (int pass = 0; pass < 2; ++pass) {
            bool outline = pass == 0;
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
            // An outline half as wide as the field's spread gives 0.5 - 0.25 = 0.25. The floor of
            // 0.02 stops wide outlines from reaching 0, where the whole glyph rectangle would
            // count as inside.
            float threshold = outline ? std::max(0.5f - 0.5f * t->outlineWidth / spreadInSize, 0.02f) : 0.5f;
            DrawQuads(quads, toWorld, threshold);
        }
    }
}

// Runs one frame in a fixed order: shadow map, cameras, resolve, at most one full-screen pass,
// then the UI. EnsureTargets must have run first, as the scene size and sample count are taken
// from it.
void Renderer::Impl::Frame(World& world, int w, int h, const UiDrawList* ui,
                           const std::vector<WorldCanvasDraw>* canvases) {
    stats = {};
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Stale meshes are swept before any batch is built, so no batch of this frame can point at a
    // deleted one.
    if (++frameCounter % 120 == 0) SweepMeshes();

    std::vector<Camera*> cams = Camera::ActiveIn(world);
    // Lower depth draws first and higher ones land on top. The stable sort keeps cameras of equal
    // depth in their listed order, so they do not swap from frame to frame.
    std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    // Shakes sit on the cameras only while they draw.
    const std::vector<CameraShake*>& shakes = CameraShake::ActiveIn(world);
    // Applied before the shadow pass so that the shadow area and the image use the same camera
    // position, and removed after the last camera.
    for (CameraShake* s : shakes) s->ApplyShake();

    float aspect = static_cast<float>(w) / h;
    Mat4 lightViewProj;
    bool shadowsOn = false;
    if (!cams.empty() && !lowEnd) {
        Camera* mainCam = Camera::MainIn(world);
        // One map serves all cameras. It is fitted to the main camera, or to the lowest in depth
        // when there is none, so other cameras get shadows only where their views overlap that
        // area.
        shadowsOn = RenderShadows(world, mainCam ? *mainCam : *cams.front(), aspect, lightViewProj);
    }

    GLuint sceneFbo = samples ? msaaFbo : resolveFbo;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, sceneWidth, sceneHeight);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* c : cams) DrawCamera(world, *c, aspect, shadowsOn, lightViewProj, canvases);
    for (CameraShake* s : shakes) s->RemoveShake();

    if (samples) {
        // A multisampled renderbuffer cannot be read by a shader, so its samples are averaged into
        // the plain texture first. Both sides of the copy have the same size.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, sceneWidth, sceneHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    outputFbo = resolveFbo;
    inWindow = false;
    // Enlargement goes before edge smoothing, so a scaled scene gets no FXAA. A 1280 wide scene in
    // a 1920 wide frame has a scale of 1.5.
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
    // The UI goes on top of wherever the scene ended up. With no full-screen pass that is the
    // resolve target, and Present still has to copy it even when drawing to the window was asked
    // for.
    glBindFramebuffer(GL_FRAMEBUFFER, inWindow ? 0 : outputFbo);
    glViewport(0, 0, w, h);
    if (ui && !ui->empty()) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        DrawQuads(ui->quads(), Mat4::Ortho2D(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)));
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws source over the whole frame with the given program, whose own uniforms the caller sets
// beforehand. The source must not be postColor, as a texture cannot be read while it is being
// drawn to.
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
    // This is set even when the pass went to the window; inWindow is what tells readers where the
    // pixels really are.
    outputFbo = postFbo;
    inWindow = toWindow;
}

void Renderer::RenderFrame(World& world, int width, int height, const UiDrawList* screenUi,
                           const std::vector<WorldCanvasDraw>* worldCanvases) {
    if (!impl_->ready) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    impl_->fxaaOn = fxaa && !lowEnd;
    impl_->lowEnd = lowEnd;
    impl_->toWindow = drawToWindow;
    float scale = lowEnd ? std::clamp(lowEndScale, 0.25f, 1.0f) : 1.0f;
    // Both scales multiply, and the floor applies to the product too: 2/3 × 0.3 = 0.2 is raised to
    // 0.25.
    scale = std::max(scale * std::clamp(sceneScale, 0.25f, 1.0f), 0.25f);
    // Rounded to the nearest pixel: at 2/3, a 1280 × 720 frame gives an 853 × 480 scene. At least
    // one pixel remains, since a target of size 0 cannot be drawn to.
    int sceneW = std::max(static_cast<int>(std::lround(width * scale)), 1);
    int sceneH = std::max(static_cast<int>(std::lround(height * scale)), 1);
    impl_->EnsureTargets(width, height, sceneW, sceneH, lowEnd ? 0 : msaaSamples);
    impl_->Frame(world, width, height, screenUi, worldCanvases);
}

}  // namespace bz
