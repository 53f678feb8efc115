// The shader library: GLSL ES 3.00 functions compiled from one sectioned text, and the GL
// programs that pipelines link from a vertex and a fragment function.
#include "platform/gpu/GpuInternal.h"

#include <sstream>

namespace platform::gpu {

namespace {

// One function of the library text, as its header line describes it. A header "//@fragment lit FOG
// = base" gives stage "fragment", name "lit", defines {"FOG"} and sourceName "base".
struct Section
{
  std::string stage, name, body;
  std::string sourceName;  // another section's body, for variants
  std::vector<std::string> defines;
};

// Splits the text at its "//@" lines. False, with the reason, on a malformed header.
bool ParseSections(const std::string& source, std::string& common, std::vector<Section>& sections, std::string* error)
{
  std::istringstream in(source);
  std::string line;
  // Where plain lines go: the common text or the latest section's body. Lines before the first
  // header find it null and are dropped.
  std::string* body = nullptr;
  while (std::getline(in, line))
  {
    if (line.rfind("//@", 0) != 0)
    {
      if (body) *body += line + "\n";
      continue;
    }
    std::istringstream words(line.substr(3));
    Section s;
    words >> s.stage;
    if (s.stage == "common")
    {
      // Several common sections add up, and their text reaches every function, including those
      // that come earlier in the source.
      body = &common;
      continue;
    }
    words >> s.name;
    if ((s.stage != "vertex" && s.stage != "fragment") || s.name.empty())
    {
      if (error) *error = "bad section header: " + line;
      return false;
    }
    for (std::string w; words >> w;)
    {
      // Words are split at white space only, so the "=" must stand alone; "FOG=base" would be
      // taken as one define.
      if (w == "=")
        words >> s.sourceName;
      else
        s.defines.push_back(w);
    }
    sections.push_back(s);
    // Taken again after each push_back, since growing the vector moves the sections and would
    // leave an older pointer dangling.
    body = &sections.back().body;
  }
  return true;
}

std::string ShaderLog(GLuint shader)
{
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating NUL and is 0 without a log; at least one byte keeps
  // the buffer valid for c_str().
  std::string log(size_t(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  // Going through c_str() ends the result at the first NUL, so the terminator does not become part
  // of the message.
  return log.c_str();
}

// Returns a shader name that the caller owns, or 0 with the driver's log in error.
GLuint Compile(GLenum stage, const std::string& text, std::string* error)
{
  GLuint shader = glCreateShader(stage);
  const char* src = text.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  if (error) *error = ShaderLog(shader);
  glDeleteShader(shader);
  return 0;
}

// A vertex function's main runs inside ours, which turns its clip position (y up, top row at
// +1) into GL's window rows, which grow from the top row here.
const char* kVertexEpilogue = "#undef main\n"
                              "void main() { qm_function_main(); gl_Position.y = -gl_Position.y; }\n";

std::string ShaderText(const Section& s, const std::string& common, const std::string& body)
{
  // The version directive has to come first. The defines precede the common text so that both it
  // and the body can test them.
  std::string text = "#version 300 es\n";
  for (const std::string& d : s.defines) text += "#define " + d + " 1\n";
  text += common;
  // Placed after the common text, so only the body's main is renamed; the epilogue undoes the
  // macro before it defines the real main.
  if (s.stage == "vertex") text += "#define main qm_function_main\n";
  text += body;
  if (s.stage == "vertex") text += kVertexEpilogue;
  return text;
}

// Resource slots are found by name; see Gpu.h.
void BindSlots(Program& p)
{
  // A block that the program lacks keeps its size of 0.
  auto bindBlock = [&](const std::string& name, int binding, int& size) {
    GLuint block = glGetUniformBlockIndex(p.name, name.c_str());
    if (block == GL_INVALID_INDEX) return;
    glUniformBlockBinding(p.name, block, binding);
    glGetActiveUniformBlockiv(p.name, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
  };
  for (int i = 0; i < 8; i++)
  {
    // Both stages share one range of binding points: fragment blocks take 0 to 7 and vertex blocks
    // 8 to 15. VertexBuffer2 is bound at 10, FragmentBuffer2 at 2.
    bindBlock("VertexBuffer" + std::to_string(i), 8 + i, p.vertexBlockSize[i]);
    bindBlock("FragmentBuffer" + std::to_string(i), i, p.fragmentBlockSize[i]);
  }
  // glUniform1i writes to the program in use, so this one is made current for the loop; afterwards
  // none is.
  glUseProgram(p.name);
  for (int i = 0; i < 8; i++)
  {
    std::string t = "FragmentTexture" + std::to_string(i);
    GLint location = glGetUniformLocation(p.name, t.c_str());
    if (location >= 0) glUniform1i(location, i);
  }
  glUseProgram(0);
}

}  // namespace

std::shared_ptr<Library> DeviceImpl::CompileLibrary(const std::string& source, std::string* error)
{
  std::string common;
  std::vector<Section> sections;
  if (!ParseSections(source, common, sections, error)) return nullptr;
  if (sections.empty())
  {
    if (error) *error = "the library has no function";
    return nullptr;
  }
  auto library = std::make_shared<Library>();
  for (const Section& s : sections)
  {
    const std::string* body = &s.body;
    if (!s.sourceName.empty())
    {
      // A variant takes the other section's own body, and any text under its own header is
      // ignored. The search covers the whole text, so the source may come later; it is not
      // followed further if it is itself a variant.
      body = nullptr;
      for (const Section& other : sections)
        if (other.name == s.sourceName) body = &other.body;
      if (!body)
      {
        if (error) *error = s.name + ": no function " + s.sourceName;
        return nullptr;
      }
    }
    bool vertex = s.stage == "vertex";
    std::string log;
    GLuint shader = Compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, ShaderText(s, common, *body), &log);
    if (!shader)
    {
      if (error) *error = s.name + ": " + log;
      return nullptr;
    }
    Counted(GlKind::Shader);
    library->functions_.push_back(std::shared_ptr<Function>(
      new Function(shared_from_this(), s.name, vertex ? FunctionType::Vertex : FunctionType::Fragment, shader)));
  }
  return library;
}

// Null for an unknown name; of several functions with the same name, the first in the text is
// returned.
std::shared_ptr<Function> Library::NewFunction(const std::string& name) const
{
  for (const auto& f : functions_)
    if (f->Name() == name) return f;
  return nullptr;
}

std::vector<std::string> Library::FunctionNames() const
{
  std::vector<std::string> names;
  for (const auto& f : functions_) names.push_back(f->Name());
  return names;
}

// Programs are shared by every pipeline of the same two functions, so a change of blend only
// makes a new pipeline record.
std::shared_ptr<Program> DeviceImpl::LinkProgram(const Function* vertex, const Function* fragment, std::string* error)
{
  // A GL ES program needs both stages to link, so pipelines without a fragment function share one
  // empty shader, made on first need.
  if (!fragment && !emptyFragmentShader)
  {
    emptyFragmentShader = Compile(GL_FRAGMENT_SHADER, "#version 300 es\nvoid main() {}\n", error);
    if (!emptyFragmentShader) return nullptr;
  }
  unsigned fs = fragment ? fragment->shader_ : emptyFragmentShader;
  std::pair<unsigned, unsigned> key(vertex->shader_, fs);
  // The lookup leaves an empty entry for a new pair; if linking then fails, the entry stays empty
  // and the next call links again.
  if (std::shared_ptr<Program> p = programs[key].lock()) return p;
  auto p = std::make_shared<Program>();
  p->device = shared_from_this();
  p->name = Gen(GlKind::Program);
  glAttachShader(p->name, vertex->shader_);
  glAttachShader(p->name, fs);
  glLinkProgram(p->name);
  GLint ok = 0;
  glGetProgramiv(p->name, GL_LINK_STATUS, &ok);
  if (!ok)
  {
    if (error)
    {
      char log[1024] = {};
      glGetProgramInfoLog(p->name, sizeof log, nullptr, log);
      *error = log;
    }
    return nullptr;
  }
  BindSlots(*p);
  // The map holds only a weak reference, so it does not keep a program alive. Once the last user
  // lets go, lock() yields null and the pair is linked afresh.
  programs[key] = p;
  return p;
}

}  // namespace platform::gpu
