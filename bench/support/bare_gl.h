#pragma once
// What the bare OpenGL ES programs of the benchmarks share: a program linked
// from its stages' sources, as a user of the library writes it, and the
// check that its picture is the client's.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "engine/render/texture2d.h"

namespace bench {

// The program, or 0 when a stage does not compile or the program does not link.
inline GLuint LinkBareProgram(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment) {
  auto stage = [](GLenum kind, std::initializer_list<const char*> source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, static_cast<GLsizei>(source.size()), source.begin(), nullptr);
    glCompileShader(s);
    return s;
  };
  const GLuint v = stage(GL_VERTEX_SHADER, vertex), f = stage(GL_FRAGMENT_SHADER, fragment);
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The client's picture (a read-back) against a bare program's (its
// framebuffer, read here), pixel by pixel: how many differ by more than
// `tolerance` in a channel (red, green and blue, and alpha as well when
// `alpha`), the largest difference, and how many of the client's are not
// `background` (that the pictures have something in them to compare). A
// client's picture of another size differs in every pixel.
struct PictureMatch {
  int differing = 0, worst = 0, drawn = 0;
};
struct MatchRule {
  int tolerance = 2;
  bool alpha = false;
};
inline PictureMatch MatchPictures(const engine::PixelSurface& client, GLuint framebuffer, int w, int h,
                                  engine::Color32 background, MatchRule rule = {}) {
  PictureMatch m;
  if (client.width() != w || client.height() != h) {
    m.differing = w * h;
    return m;
  }
  std::vector<std::uint8_t> bare(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bare.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const engine::Color32 c = client.GetPixel(x, y);
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      const std::uint8_t* o = &bare[at * 4];
      int d = std::max({std::abs(c.r - o[0]), std::abs(c.g - o[1]), std::abs(c.b - o[2])});
      if (rule.alpha) d = std::max(d, std::abs(c.a - o[3]));
      m.worst = std::max(m.worst, d);
      if (d > rule.tolerance) ++m.differing;
      if (c.r != background.r || c.g != background.g || c.b != background.b) ++m.drawn;
    }
  return m;
}

}  // namespace bench
