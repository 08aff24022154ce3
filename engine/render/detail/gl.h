// OpenGL entry points for the renderer and the window: the core profile declarations,
// resolved by linking libGL (GLVND exports the whole core API). Only engine/render and
// engine/platform include this; calls stay within what OpenGL ES 3.0 also has.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#if __has_include(<GL/glcorearb.h>)
#include <GL/glcorearb.h>
#else
#include <GLES3/gl3.h>  // the browser build: WebGL 2, which is OpenGL ES 3.0
#endif
