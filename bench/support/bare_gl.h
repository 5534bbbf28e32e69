#pragma once
// What the bare OpenGL ES programs of the benchmarks share: a program linked
// from its stages' sources, as a user of the library writes it.
#include <GLES3/gl3.h>

#include <initializer_list>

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

}  // namespace bench
