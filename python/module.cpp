// The Python module `quilvane`: translations in memory, of files, and of
// many files on worker threads that run without the GIL.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

namespace py = pybind11;

namespace {

// Error texts and reports hold source bytes as read: UTF-8, or else
// Windows-1252, told apart the way the document's own text is.
py::str Text(const std::string& bytes) {
  const std::string utf8 = quilvane::text_to_utf8(bytes);
  PyObject* text = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

const char* OutcomeName(quilvane::Outcome outcome) {
  switch (outcome) {
    case quilvane::Outcome::Document: return "document";
    case quilvane::Outcome::Abandoned: return "abandoned";
    case quilvane::Outcome::StackOverflow: return "stack overflow";
    case quilvane::Outcome::ReadError: return "read error";
    case quilvane::Outcome::OutOfMemory: return "out of memory";
    case quilvane::Outcome::Failed: return "failed";
  }
  return "failed";
}

// Whether bytes are all ASCII, so their str is a copy (checked off the GIL).
bool IsAscii(std::string_view bytes) {
  // Eight bytes at a time: a byte-wise loop cost the workers a twentieth of their time.
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, bytes.data() + i, sizeof w);
    any |= w[0] | w[1] | w[2] | w[3];
  }
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, sizeof w);
    any |= w;
  }
  for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(bytes[i]);
  return (any & 0x8080808080808080ull) == 0;
}

// The characters of UTF-8 bytes and the largest of them, for the str that
// holds them; false for bytes that are not strict UTF-8 (then the decoder's
// own error is told where the str is made).
bool Utf8Shape(std::string_view bytes, std::size_t* count, std::uint32_t* largest) {
  std::size_t n = 0;
  std::uint32_t top = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    const unsigned char b = *p;
    std::uint32_t c = 0;
    int more = 0;
    if (b < 0x80) {
      ++p;
      ++n;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      c = b & 0x1F;
      more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0F;
      more = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07;
      more = 3;
    } else {
      return false;
    }
    if (end - p <= more) return false;
    for (int k = 1; k <= more; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[k] & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF.
    if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    p += more + 1;
    ++n;
    top = std::max(top, c);
  }
  *count = n;
  *largest = top;
  return true;
}

// Writes the characters of strict UTF-8 bytes (Utf8Shape passed) into the
// data of a str of their kind.
void Utf8Fill(std::string_view bytes, PyObject* text) {
  const int kind = PyUnicode_KIND(text);
  void* const data = PyUnicode_DATA(text);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  for (Py_ssize_t i = 0; p < end; ++i) {
    std::uint32_t c = *p;
    int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (more > 0) c &= 0x3F >> more;
    for (int k = 1; k <= more; ++k) c = (c << 6) | (p[k] & 0x3F);
    p += more + 1;
    PyUnicode_WRITE(kind, data, i, c);
  }
}

// The str of a document's UTF-8: an ASCII one is copied without decoding.
py::str DocumentText(std::string_view bytes, bool ascii) {
  PyObject* text = nullptr;
  if (ascii) {
    text = PyUnicode_New(static_cast<Py_ssize_t>(bytes.size()), 127);
    if (text != nullptr && !bytes.empty()) std::memcpy(PyUnicode_DATA(text), bytes.data(), bytes.size());
  } else {
    text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr);
  }
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// What Python sees of one translation; built with the GIL held.
struct Result {
  std::string name;
  bool name_is_path = false;  // then told as os.fsdecode tells it
  quilvane::Translation t;
  // The document's str, made once: at the first read of `document`, or by
  // the batch as it hands the result out (its bytes then are not kept).
  py::object text;
  bool positions = false;
  // The input, kept when the document carries positions, for source_of(),
  // and the code page it was read through.
  std::string source;
  std::string encoding;

  py::str Document() {
    if (!text) {
      text = DocumentText(t.document, IsAscii(t.document));
      std::string().swap(t.document);
    }
    return py::reinterpret_borrow<py::str>(text);
  }
};

// What the reports call the input: a path as os.fsdecode gives it back
// (bytes the file system's encoding cannot decode as surrogates), a given
// name as it was given.
py::str NameText(const Result& r) {
  if (!r.name_is_path) return Text(r.name);
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(r.name.data(), static_cast<Py_ssize_t>(r.name.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// A translation that runs with the GIL released takes it back every 50 ms
// to run Python's signal handlers: Ctrl-C (KeyboardInterrupt), or whatever
// a handler raises, stops the translation and is raised when it returns.
// Made and read with the GIL; the hook runs on the translating thread.
class SignalWatch {
 public:
  explicit SignalWatch(quilvane::Options& options) {
    options.keep_going = [this] { return Ask(); };
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Raises what a signal handler raised (the GIL held).
  void RaiseIfStopped() const {
    if (raised_) throw py::error_already_set();
  }

 private:
  bool Ask() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(50)) return true;
    last_ = now;
    py::gil_scoped_acquire held;
    // The exception stays set on this thread until RaiseIfStopped.
    if (PyErr_CheckSignals() != 0) raised_ = true;
    return !raised_;
  }

  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  bool raised_ = false;
};

// The source text an element of r's document was made from; None for an
// element made from no source text.
py::object SourceOf(const Result& r, const py::object& element) {
  if (!r.t.ok()) throw py::value_error("this translation made no document");
  const std::string ns = "{" + std::string(quilvane::kPositionsNamespace) + "}";
  if (!py::hasattr(element, "get")) throw py::type_error("source_of takes an element of the document");
  const py::object offset = element.attr("get")(ns + "offset");
  const py::object length = element.attr("get")(ns + "length");
  if (offset.is_none() || length.is_none()) {
    if (!r.positions) throw py::value_error("the document has no positions: translate with positions=True");
    return py::none();
  }
  const unsigned long long start = py::int_(offset).cast<unsigned long long>();
  const unsigned long long size = py::int_(length).cast<unsigned long long>();
  if (start > r.source.size() || size > r.source.size() - start) {
    throw py::value_error("the element's span lies outside this translation's source");
  }
  return Text(quilvane::source_slice(r.source, start, size, r.encoding));
}

py::list Errors(const quilvane::Translation& t) {
  py::list errors;
  for (const auto& e : t.errors) errors.append(py::make_tuple(e.line, Text(e.message), Text(e.token)));
  return errors;
}

py::list Reports(const quilvane::Translation& t) {
  py::list reports;
  for (const auto& r : t.reports) reports.append(Text(r));
  return reports;
}

// A path argument: str, bytes or os.PathLike, as the file system's bytes.
std::string PathBytes(const py::handle& path) {
  PyObject* encoded = nullptr;
  if (!PyUnicode_FSConverter(path.ptr(), &encoded)) throw py::error_already_set();
  py::bytes bytes = py::reinterpret_steal<py::bytes>(encoded);
  return std::string(bytes);
}

std::string SourceBytes(const py::handle& source) {
  if (PyUnicode_Check(source.ptr())) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(source.ptr(), &size);
    if (data == nullptr) throw py::error_already_set();
    return std::string(data, static_cast<std::size_t>(size));
  }
  if (PyBytes_Check(source.ptr())) return std::string(py::reinterpret_borrow<py::bytes>(source));
  if (PyByteArray_Check(source.ptr()))
    return std::string(PyByteArray_AsString(source.ptr()), static_cast<std::size_t>(PyByteArray_Size(source.ptr())));
  throw py::type_error("source must be str or bytes, not " + std::string(Py_TYPE(source.ptr())->tp_name));
}

std::string NameBytes(const py::handle& name) {
  if (!PyUnicode_Check(name.ptr()))
    throw py::type_error("name must be str, not " + std::string(Py_TYPE(name.ptr())->tp_name));
  return SourceBytes(name);
}

// document (str or bytes) checked against the schema at schema (None: the
// default one), without the GIL.
quilvane::Check MatchesSchema(const py::object& document, const py::object& schema) {
  const std::string bytes = SourceBytes(document);
  const std::string path = schema.is_none() ? std::string() : PathBytes(schema);  // os.fsencode rules
  py::gil_scoped_release unlocked;
  return quilvane::matches_schema(bytes, path);
}

std::string DefineValue(const py::handle& value) {
  if (value.is_none() || value.is(py::bool_(true))) return "";
  if (value.is(py::bool_(false))) return "False";
  if (PyLong_Check(value.ptr())) return py::str(value);
  if (PyUnicode_Check(value.ptr())) return SourceBytes(value);
  throw py::type_error("a define's value must be str, int or bool, not " +
                       std::string(Py_TYPE(value.ptr())->tp_name));
}

// "NAME[=VALUE]" by the tool's rule; a bad name is a ValueError.
quilvane::Define ParseDefine(const std::string& text) {
  quilvane::Result<quilvane::Define> define = quilvane::ParseDefine(text);
  if (!define.ok()) throw py::value_error("defines: " + define.failure() + ": '" + text + "'");
  return std::move(define.value());
}

// defines: a mapping of names to values, or names given as "NAME[=VALUE]".
// Defines turn evaluation on, as -D does, since they mean nothing otherwise;
// conditional=False says otherwise.
// encoding: the code page of a source that has no byte-order mark and is
// not UTF-8 (None: each such byte read as Windows-1252).
quilvane::Options MakeOptions(bool extended, const py::object& defines, const py::object& conditional,
                              bool positions, const py::object& encoding) {
  quilvane::Options options;
  options.positions = positions;
  options.language = extended ? quilvane::Language::Extended : quilvane::Language::Default;
  if (!encoding.is_none()) {
    if (!PyUnicode_Check(encoding.ptr())) throw py::type_error("encoding must be a str");
    options.encoding = encoding.cast<std::string>();
    if (!quilvane::encoding_known(options.encoding)) throw py::value_error("unknown encoding: " + options.encoding);
  }
  if (!defines.is_none()) {
    if (PyUnicode_Check(defines.ptr()) || PyBytes_Check(defines.ptr()))
      throw py::type_error("defines must be a mapping or a list of names, not a string");
    if (PyMapping_Check(defines.ptr()) && py::hasattr(defines, "items")) {
      for (const auto item : py::dict(defines)) {
        if (!PyUnicode_Check(item.first.ptr())) throw py::type_error("a define's name must be str");
        const std::string name = SourceBytes(item.first);
        if (!quilvane::IsConstantName(name)) throw py::value_error("defines: not a constant's name: '" + name + "'");
        options.defines.push_back(quilvane::Define{name, DefineValue(item.second)});
      }
    } else {
      for (const auto item : py::iter(defines)) {
        if (!PyUnicode_Check(item.ptr())) throw py::type_error("a define must be a str \"NAME[=VALUE]\"");
        options.defines.push_back(ParseDefine(SourceBytes(item)));
      }
    }
  }
  if (!conditional.is_none() && !PyBool_Check(conditional.ptr())) throw py::type_error("conditional must be a bool");
  options.conditional = conditional.is_none() ? !defines.is_none() : conditional.is(py::bool_(true));
  return options;
}

// The tool's limits, named as the module's arguments.
struct Limits {
  quilvane::InputLimits input;
  std::uint64_t memory_limit = 0;
};

std::uint64_t SizeArgument(const py::object& value, const char* what, std::uint64_t fallback, std::uint64_t least) {
  if (value.is_none()) return fallback;
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) throw py::type_error(std::string(what) + " must be an int");
  const long long n = value.cast<long long>();
  if (n < static_cast<long long>(least)) {
    throw py::value_error(std::string(what) + " must be at least " + std::to_string(least));
  }
  return static_cast<std::uint64_t>(n);
}

Limits MakeLimits(const py::object& max_input_size, const py::object& memory_limit) {
  Limits limits;
  limits.input.size_option = "max_input_size";
  limits.input.memory_option = "memory_limit";
  limits.input.max_input_size = SizeArgument(max_input_size, "max_input_size", quilvane::kDefaultMaxInputSize, 0);
  limits.memory_limit = SizeArgument(memory_limit, "memory_limit", 0, 1);
  if (limits.memory_limit == 0) {
    static const std::uint64_t physical_share = quilvane::DefaultMemoryLimit();
    limits.memory_limit = physical_share;
  }
  return limits;
}

[[noreturn]] void RaiseOSError(const quilvane::ReadFailure& failure, const py::handle& path) {
  // OSError(errno, reason, path) makes the subclass of errno (FileNotFoundError, ...).
  const py::tuple args = py::make_tuple(failure.code, failure.reason, path);
  PyErr_SetObject(PyExc_OSError, args.ptr());
  throw py::error_already_set();
}

// One file read within the limits and translated, on a worker's translator
// (none: on one of its own); with a sink, the document goes there instead
// of into the result.  on_read is told the input's size before its
// translation starts.  The value: that size.
quilvane::Result<std::size_t, quilvane::ReadFailure> ReadAndTranslate(
    quilvane::Translator* translator, const std::string& file, const Limits& limits, quilvane::BudgetShare& share,
    const quilvane::Options& options, Result& r, const quilvane::Sink* into = nullptr,
    const std::function<void(std::size_t)>& on_read = {}) {
  using Outcome = quilvane::Result<std::size_t, quilvane::ReadFailure>;
  std::string source;
  const quilvane::PeakEstimate estimate;
  // A FIFO would block the open until a writer comes, past any Ctrl-C: it
  // is refused unopened (the tool reads one named as an argument).
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    return Outcome::Failed(quilvane::ReadFailure{false, ESPIPE, "a FIFO, not a source file"});
  }
  auto read = quilvane::ReadWithinBudget(file, limits.input, estimate, share, source);
  if (!read.ok()) return Outcome::Failed(std::move(read.failure()));
  if (on_read) on_read(read.value());
  if (into != nullptr) {
    r.t = translator->translate(source, r.name, options, *into);
  } else {
    r.t = translator != nullptr ? translator->translate(source, r.name, options)
                                : quilvane::translate(source, r.name, options);
  }
  share.Set(0);
  r.positions = options.positions;
  if (options.positions) r.source = std::move(source);
  r.encoding = options.encoding;
  return read.value();
}

Result TranslateFile(const py::handle& path, const py::object& name, quilvane::Options options,
                     const Limits& limits) {
  const std::string file = PathBytes(path);
  Result r;
  r.name = name.is_none() ? file : NameBytes(name);
  r.name_is_path = name.is_none();
  quilvane::Result<std::size_t, quilvane::ReadFailure> read = 0;
  const SignalWatch watch(options);
  {
    py::gil_scoped_release unlocked;
    quilvane::MemoryBudget budget(limits.memory_limit);
    quilvane::BudgetShare share(&budget);
    read = ReadAndTranslate(nullptr, file, limits, share, options, r);
  }
  watch.RaiseIfStopped();
  if (!read.ok()) RaiseOSError(read.failure(), path);
  return r;
}

std::vector<std::string> PathsBytes(const std::vector<py::object>& paths) {
  std::vector<std::string> files;
  for (const auto& p : paths) files.push_back(PathBytes(p));
  return files;
}

// Document buffers passed from the workers to the consumer and back, so a
// worker writes into memory already in use instead of fresh pages, and the
// consumer frees nothing that a worker's arena must take back.
class BufferPool {
 public:
  std::string Take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return {};
    std::string buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  void Give(std::string buffer) {
    // A rare large one is not held for the rest of the batch; an empty one
    // (its document went into a str) is no buffer.
    if (buffer.capacity() > kKept || buffer.capacity() <= std::string().capacity()) return;
    buffer.clear();
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
  }

  static constexpr std::size_t kKept = 1u << 20;

 private:
  std::mutex mutex_;
  std::vector<std::string> free_;
};

// A str a worker filled, owned until the consumer takes it.  Made and
// dropped with the GIL held only: a worker holds it but never drops one
// (a moved-from one is empty).
class FilledText {
 public:
  FilledText() = default;
  explicit FilledText(PyObject* text) : text_(text) {}
  FilledText(FilledText&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  FilledText& operator=(FilledText&& other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  ~FilledText() { Py_XDECREF(text_); }
  explicit operator bool() const { return text_ != nullptr; }
  PyObject* Peek() const { return text_; }
  // Cuts the str, fresh and not yet seen, to its first length characters;
  // false, with the error set, when it cannot.  An ASCII str an eighth
  // longer at most keeps its memory: shrinking that by realloc left the
  // allocator's blocks for large documents a little too small for the next
  // ones, so each was mapped afresh and unmapped (0.95 of the batch's time
  // at 15 jobs without it).
  bool Shorten(Py_ssize_t length) {
    const Py_ssize_t capacity = PyUnicode_GET_LENGTH(text_);
    if (capacity == length) return true;
    if (PyUnicode_IS_ASCII(text_) && capacity - length <= capacity / 8) {
      reinterpret_cast<PyASCIIObject*>(text_)->length = length;  // as PyUnicode_Resize sets it
      static_cast<char*>(PyUnicode_DATA(text_))[length] = '\0';
      return true;
    }
    return PyUnicode_Resize(&text_, length) == 0;
  }
  py::object Take() { return py::reinterpret_steal<py::object>(std::exchange(text_, nullptr)); }

 private:
  PyObject* text_ = nullptr;
};

// How far translate_files' workers may run ahead of the caller, per thread:
// four times the tool's lead.  The caller is an interpreter's thread that a
// busy machine deschedules now and then; with the tool's lead the workers
// then stood idle (0.8 of the tool's speed at 15 jobs on a loaded machine,
// 0.95 to 1.05 with this one), for at most this many documents held.
constexpr std::size_t kAheadPerThread = 4 * quilvane::kBatchAheadPerThread;

// A worker that asks for its document's str waits for the consumer for at
// most this share of the time its translation took, then leaves the str to
// the consumer: long enough for a consumer between two calls of next(), short
// beside the translation when it is away.
constexpr int kWaitShare = 4;

// translate_files: the library's ordered batch, as the tool's: its workers
// at most kAheadPerThread files per thread ahead of the caller, so a long
// list never holds more documents than that.  Each document's str is
// made once, by its worker where it can: making the str of hundreds of
// megabytes of documents (fresh pages, faulted in one at a time) on the one
// consumer thread left the workers waiting for it.  Only making an empty str
// needs the GIL, so the consumer makes them, whenever it holds the GIL, for
// what the workers ask:
// - as soon as its input is read, a worker asks for a spare ASCII str as
//   long as the input's size suggests, answered while it translates; an
//   ASCII document that fits goes straight into it (or is copied there
//   from the buffer when the spare came late), and the consumer shortens
//   it to the document's length as it hands the result out;
// - otherwise the worker asks for a str of its document's exact length and
//   largest character, and waits for the consumer to come and answer, for
//   at most a share of the time the translation took;
// - otherwise the consumer decodes the document from its buffer itself.
class Batch {
 public:
  Batch(std::vector<py::object> paths, quilvane::Options options, Limits limits, std::size_t jobs)
      : originals_(std::move(paths)),
        files_(PathsBytes(originals_)),
        options_(Stoppable(std::move(options), this)),
        limits_(std::move(limits)),
        budget_(limits_.memory_limit),
        batch_(files_.size(), static_cast<unsigned>(jobs),
                 kAheadPerThread * jobs, [this] { return Worker(this); }) {}

  // A batch dropped early: the translations in progress stop at once rather
  // than run to their end while the interpreter waits for them.
  ~Batch() {
    stopping_ = true;
    Serve(true);
  }

  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // The next result in input order; a file that cannot be read raises
  // OSError, and the iteration can go on past it.
  Result Next() {
    // The batch has one consumer: a second thread would wait for an item
    // the first has taken.
    if (busy_) throw py::value_error("translate_files: the iterator is already in use by another thread");
    std::optional<Slot> slot;
    busy_ = true;
    Serve();
    {
      py::gil_scoped_release unlocked;
      slot = batch_.Next([this](std::size_t, std::size_t) {
        const auto now = std::chrono::steady_clock::now();
        const bool signals_due = now - signals_checked_ >= std::chrono::milliseconds(50);
        if (!signals_due && !Asked()) return;
        py::gil_scoped_acquire held;
        Serve();
        if (!signals_due || interrupted_) return;
        signals_checked_ = now;
        // Ctrl-C: the workers stop their translations and the batch ends.
        if (PyErr_CheckSignals() != 0) {
          interrupted_ = true;
          stopping_ = true;
          batch_.Cancel();
        }
      });
    }
    Serve();
    busy_ = false;
    if (interrupted_) {
      interrupted_ = false;
      throw py::error_already_set();
    }
    if (!slot) throw py::stop_iteration();
    const std::size_t index = given_++;
    if (!slot->read) RaiseOSError(slot->failure, originals_[index]);
    if (slot->text) {
      if (!slot->text.Shorten(slot->length)) throw py::error_already_set();
      slot->result.text = slot->text.Take();
    } else if (slot->result.t.ok()) {
      py::object text;
      try {
        text = DocumentText(slot->document, slot->ascii);
      } catch (...) {
        buffers_.Give(std::move(slot->document));
        throw;
      }
      slot->result.text = std::move(text);
    }
    buffers_.Give(std::move(slot->document));
    return std::move(slot->result);
  }

 private:
  struct Slot {
    Result result;
    bool read = true;
    quilvane::ReadFailure failure;
    std::string document;  // from buffers_, back there once its str is made
    bool ascii = false;
    FilledText text;  // the document's str, when its worker made it
    Py_ssize_t length = 0;  // the document's characters: text may be a longer spare
    FilledText unused;  // a spare the document did not fit, dropped with the GIL
  };

  // A worker's request for an empty str of size characters, the largest
  // of them largest.
  struct TextRequest {
    Py_ssize_t size = 0;
    Py_UCS4 largest = 127;
    PyObject* text = nullptr;  // null: refused, or no memory for it
    bool answered = false;
    // Its own: with one for every request, the consumer's wake-up of one
    // worker waited for the others' timed-out waits.
    std::condition_variable done;
  };

  static quilvane::Options Stoppable(quilvane::Options options, const Batch* batch) {
    options.keep_going = [batch] { return !batch->stopping_.load(std::memory_order_relaxed); };
    return options;
  }

  // On a worker: queues request for the consumer's next answers; false when
  // nobody will answer it.
  bool Post(TextRequest* request) {
    std::lock_guard lock(texts_mutex_);
    // The consumer's own thread runs the items when no thread started.
    if (closed_ || std::this_thread::get_id() == consumer_) return false;
    requests_.push_back(request);
    return true;
  }

  // On a worker, for a posted request: takes it back unless it is answered
  // already (then true).
  bool Settle(TextRequest* request) {
    std::lock_guard lock(texts_mutex_);
    if (request->answered) return true;
    requests_.erase(std::find(requests_.begin(), requests_.end(), request));
    return false;
  }

  bool Answered(TextRequest* request) {
    std::lock_guard lock(texts_mutex_);
    return request->answered;
  }

  // On a worker: an empty str of size characters up to largest, or null
  // when the consumer has not come to answer by the deadline.
  PyObject* AskText(std::size_t size, std::uint32_t largest, std::chrono::steady_clock::time_point deadline) {
    TextRequest request;
    request.size = static_cast<Py_ssize_t>(size);
    request.largest = static_cast<Py_UCS4>(largest);
    if (!Post(&request)) return nullptr;
    batch_.Wake();
    {
      std::unique_lock lock(texts_mutex_);
      request.done.wait_until(lock, deadline, [&] { return request.answered; });
    }
    return Settle(&request) ? request.text : nullptr;
  }

  bool Asked() {
    std::lock_guard lock(texts_mutex_);
    return !requests_.empty();
  }

  // On the consumer, with the GIL: answers every request waiting; with
  // closing, refuses every one from now on.
  void Serve(bool closing = false) {
    std::lock_guard lock(texts_mutex_);
    for (TextRequest* request : requests_) {
      if (!closing) {
        request->text = PyUnicode_New(request->size, request->largest);
        if (request->text == nullptr) PyErr_Clear();  // the consumer copies it, and tells MemoryError there
      }
      request->answered = true;
      request->done.notify_one();  // under the lock: once answered, its worker may end it
    }
    requests_.clear();
    closed_ = closing;
    consumer_ = std::this_thread::get_id();
  }

  // The largest input a spare is asked for: a longer one's translation
  // takes long beside the consumer's answer.
  static constexpr std::size_t kSpareInputs = 1u << 20;
  // Spares grow to at most 32 characters per input byte (in sixteenths):
  // about the widest documents of ordinary sources; one of a rarer shape
  // (a file of blank lines) has its str made to measure.
  static constexpr std::uint32_t kMostRatio = 32 * 16;

  // A spare str for a document, as long as an input of `bytes` suggests.
  class Spare {
   public:
    explicit Spare(Batch* batch) : batch_(batch) {}
    // Settled by its worker before: a str answered still would be dropped
    // here without the GIL, so it is left rather than dropped.
    ~Spare() {
      if (posted_ && batch_->Settle(&request_)) request_.text = nullptr;
    }
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;

    void Ask(std::size_t bytes) {
      if (bytes > kSpareInputs) return;
      bytes_ = bytes;
      request_.size = static_cast<Py_ssize_t>(bytes * batch_->ratio_.load(std::memory_order_relaxed) / 16 + 4096);
      posted_ = batch_->Post(&request_);
      // A consumer waiting for an item answers at once, not at the next one done.
      if (posted_) batch_->batch_.Wake();
    }
    // The answer, if it came; no answer comes after.
    FilledText Settle() {
      if (!posted_) return FilledText();
      posted_ = false;
      if (!batch_->Settle(&request_)) return FilledText();
      return FilledText(std::exchange(request_.text, nullptr));
    }
    // The answer if it came already; otherwise the request stands.
    FilledText TakeIfAnswered() {
      if (!posted_ || !batch_->Answered(&request_)) return FilledText();
      posted_ = false;
      return FilledText(std::exchange(request_.text, nullptr));
    }
    std::size_t size() const { return static_cast<std::size_t>(request_.size); }
    // An ASCII document of `characters` did not fit: later spares are an
    // eighth longer than its ratio, up to kMostRatio.
    void Missed(std::size_t characters) {
      if (bytes_ == 0) return;
      const auto wanted = static_cast<std::uint32_t>(std::min<std::size_t>(characters * 18 / bytes_ + 1, kMostRatio));
      std::uint32_t ratio = batch_->ratio_.load(std::memory_order_relaxed);
      while (ratio < wanted && !batch_->ratio_.compare_exchange_weak(ratio, wanted)) {
      }
    }

   private:
    Batch* batch_;
    TextRequest request_;
    std::size_t bytes_ = 0;
    bool posted_ = false;
  };

  // Where a worker's document goes: straight into its spare, when the
  // spare came before the document's first byte, while the document is
  // ASCII and fits; otherwise into its buffer (after what the spare took).
  class DocumentInto {
   public:
    DocumentInto(Spare& spare, std::string& buffer) : spare_(spare), buffer_(buffer) {}

    bool operator()(std::string_view bytes) {
      const bool ascii = IsAscii(bytes);  // while the run is in cache
      if (first_) {
        first_ = false;
        if (ascii) text_ = spare_.TakeIfAnswered();
        if (text_) data_ = static_cast<char*>(PyUnicode_DATA(text_.Peek()));
      }
      if (data_ != nullptr) {
        if (ascii && bytes.size() <= spare_.size() - written_) {
          std::memcpy(data_ + written_, bytes.data(), bytes.size());
          written_ += bytes.size();
          return true;
        }
        buffer_.assign(data_, written_);
        data_ = nullptr;
      }
      ascii_ = ascii_ && ascii;
      buffer_.append(bytes);
      return true;
    }

    // The whole document went into the spare.
    bool whole() const { return data_ != nullptr; }
    std::size_t written() const { return written_; }
    bool ascii() const { return ascii_; }
    // The spare, when it took the document's first bytes.
    FilledText TakeText() { return std::move(text_); }

   private:
    Spare& spare_;
    std::string& buffer_;
    FilledText text_;
    char* data_ = nullptr;  // text_'s characters, while the document goes there
    std::size_t written_ = 0;
    bool first_ = true;
    bool ascii_ = true;  // of what went into the buffer
  };

  // One thread's translator and share of the budget.
  class Worker {
   public:
    explicit Worker(Batch* batch) : batch_(batch), share_(&batch->budget_) {}

    Slot operator()(std::size_t index) {
      Slot slot;
      Spare spare(batch_);
      try {
        slot.result.name = batch_->files_[index];
        slot.result.name_is_path = true;
        slot.document = own_.capacity() > std::string().capacity() ? std::move(own_) : batch_->buffers_.Take();
        own_ = std::string();
        const auto start = std::chrono::steady_clock::now();
        DocumentInto into(spare, slot.document);
        const quilvane::Sink sink = std::ref(into);
        auto read = ReadAndTranslate(&translator_, batch_->files_[index], batch_->limits_, share_, batch_->options_,
                                     slot.result, &sink, [&spare](std::size_t bytes) { spare.Ask(bytes); });
        slot.read = read.ok();
        if (!read.ok()) slot.failure = std::move(read.failure());
        FilledText text = into.TakeText();
        if (!slot.read || !slot.result.t.ok()) {
          slot.document.clear();  // a document cut short is none
          slot.unused = std::move(text);
        } else if (into.whole()) {
          slot.ascii = true;
          slot.length = static_cast<Py_ssize_t>(into.written());
          slot.text = std::move(text);
        } else {
          slot.unused = std::move(text);
          slot.ascii = into.ascii();
          Fill(slot, spare, start);
        }
        if (slot.document.empty()) {
          own_ = std::move(slot.document);
          if (own_.capacity() > BufferPool::kKept) own_ = std::string();
          slot.document = std::string();
        }
      } catch (const std::bad_alloc&) {
        // A file too large to hold: told at its place, as an unreadable one.
        slot.read = false;
        slot.failure = quilvane::ReadFailure{false, ENOMEM, "out of memory"};
      }
      if (FilledText left = spare.Settle()) slot.unused = std::move(left);
      share_.Set(0);
      return slot;
    }

   private:
    // The document in the slot's buffer copied into a str: the spare, if it
    // came since and the document fits, or one made to measure.
    void Fill(Slot& slot, Spare& spare, std::chrono::steady_clock::time_point start) {
      std::size_t characters = slot.document.size();
      std::uint32_t largest = 127;
      if (!slot.ascii && !Utf8Shape(slot.document, &characters, &largest)) return;
      slot.length = static_cast<Py_ssize_t>(characters);
      FilledText text = spare.Settle();
      if (!text || !slot.ascii || characters > spare.size()) {
        if (text) slot.unused = std::move(text);
        if (slot.ascii && characters > spare.size()) spare.Missed(characters);
        const auto now = std::chrono::steady_clock::now();
        text = FilledText(batch_->AskText(characters, largest, now + (now - start) / kWaitShare));
        if (!text) return;
      }
      if (slot.ascii) {
        if (!slot.document.empty()) std::memcpy(PyUnicode_DATA(text.Peek()), slot.document.data(), slot.document.size());
      } else {
        Utf8Fill(slot.document, text.Peek());
      }
      slot.text = std::move(text);
      slot.document.clear();
    }

   private:
    Batch* batch_;
    std::string own_;  // its document buffer, kept while its documents leave as strs
    quilvane::Translator translator_;
    quilvane::BudgetShare share_;
  };

  const std::vector<py::object> originals_;  // touched with the GIL only
  const std::vector<std::string> files_;
  const quilvane::Options options_;
  const Limits limits_;
  quilvane::MemoryBudget budget_;
  BufferPool buffers_;
  // Characters of document per 16 bytes of input that spares are made for:
  // raised by a document that did not fit.
  std::atomic<std::uint32_t> ratio_{8 * 16};
  std::mutex texts_mutex_;
  std::vector<TextRequest*> requests_;  // guarded by texts_mutex_, as the two below
  bool closed_ = false;
  std::thread::id consumer_;
  std::size_t given_ = 0;  // touched with the GIL only, as the two below
  bool busy_ = false;
  bool interrupted_ = false;
  std::chrono::steady_clock::time_point signals_checked_ = std::chrono::steady_clock::now();
  std::atomic<bool> stopping_{false};  // before batch_: its workers read it
  quilvane::OrderedBatch<Slot> batch_;  // last: its threads end before the rest goes
};

}  // namespace

PYBIND11_MODULE(quilvane, m) {
  m.doc() = "Visual Basic .NET source to the XML document of its syntax tree, in memory.";
  m.attr("__version__") = quilvane::version();
  m.attr("POSITIONS") = std::string(quilvane::kPositionsNamespace);

  py::class_<Result>(m, "Translation", "One translation: the document, the syntax errors and counts.")
      .def_property_readonly(
          "document", [](Result& r) { return r.Document(); }, "The XML document text; '' when no document was made.")
      .def_property_readonly("errors", [](const Result& r) { return Errors(r.t); },
                             "The syntax errors as (line, message, token) tuples.")
      .def_property_readonly("reports", [](const Result& r) { return Reports(r.t); },
                             "The syntax-error reports, exactly as the command-line tool prints them.")
      .def_property_readonly(
          "warnings",
          [](const Result& r) {
            py::list warnings;
            for (const auto& w : r.t.warnings) warnings.append(Text(w));
            return warnings;
          },
          "What was not read as written: the first byte the encoding could not decode, with its offset.")
      .def_property_readonly("lines", [](const Result& r) { return r.t.lines; }, "Lines read.")
      .def_property_readonly("ok", [](const Result& r) { return r.t.ok(); }, "Whether a document was made.")
      .def_property_readonly("outcome", [](const Result& r) { return OutcomeName(r.t.outcome); })
      .def_property_readonly("reason", [](const Result& r) { return r.t.reason; },
                             "Why no document was made; '' when one was.")
      .def_property_readonly("error_elements", [](const Result& r) { return r.t.error_elements; })
      .def_property_readonly("name", [](const Result& r) { return NameText(r); },
                             "What the reports call the input.")
      .def("source_of", &SourceOf, py::arg("element"),
           "The source text that an element of this translation's document (an ElementTree element) was "
           "made from, as written; None for an element made from no source text.  Needs positions=True.")
      .def("__repr__", [](const Result& r) {
        return "<quilvane.Translation " + std::string(py::repr(NameText(r))) + " " + OutcomeName(r.t.outcome) +
               ", " + std::to_string(r.t.errors.size()) + " errors, " + std::to_string(r.t.lines) + " lines>";
      });

  m.def(
      "translate",
      [](const py::object& source, const py::object& name, bool extended, const py::object& defines,
         const py::object& conditional, bool positions,
         const py::object& encoding) {
        quilvane::Options options = MakeOptions(extended, defines, conditional, positions, encoding);
        // One translation at a time: a long document's rope may be read by
        // the library's helper threads (the document is held, no sink).
        options.write_behind = true;
        Result r;
        r.name = NameBytes(name);
        std::string bytes = SourceBytes(source);
        const SignalWatch watch(options);
        {
          py::gil_scoped_release unlocked;
          r.t = quilvane::translate(bytes, r.name, options);
        }
        watch.RaiseIfStopped();
        if (positions) r.source = std::move(bytes);
        r.encoding = options.encoding;
        r.positions = positions;
        return r;
      },
      py::arg("source"), py::arg("name") = "<string>", py::arg("extended") = false,
      py::arg("defines") = py::none(), py::arg("conditional") = py::none(), py::arg("positions") = false,
      py::arg("encoding") = py::none(),
      "Translates source (str, or bytes in UTF-8, UTF-16 with a byte-order mark, or the code page named by "
      "encoding, by default Windows-1252); with positions, every element made from source text carries its "
      "span.");

  m.def(
      "translate_file",
      [](const py::object& path, const py::object& name, bool extended, const py::object& defines,
         const py::object& conditional, bool positions, const py::object& encoding,
         const py::object& max_input_size, const py::object& memory_limit) {
        quilvane::Options options = MakeOptions(extended, defines, conditional, positions, encoding);
        options.write_behind = true;  // one translation at a time, as translate()
        return TranslateFile(path, name, std::move(options), MakeLimits(max_input_size, memory_limit));
      },
      py::arg("path"), py::arg("name") = py::none(), py::arg("extended") = false,
      py::arg("defines") = py::none(), py::arg("conditional") = py::none(), py::arg("positions") = false,
      py::arg("encoding") = py::none(), py::arg("max_input_size") = py::none(), py::arg("memory_limit") = py::none(),
      "Translates the file at path; the reports call it by its path unless name is given.  Devices, and files "
      "larger than max_input_size bytes (default 30 MiB) or whose estimated peak memory exceeds memory_limit "
      "(default: half of the physical memory), raise OSError with the reason.");

  m.def(
      "validate",
      [](const py::object& document, const py::object& schema) { return MatchesSchema(document, schema).reason; },
      py::arg("document"), py::arg("schema") = py::none(),
      "Checks a document (str or bytes) against the RELAX NG schema at schema (default: the installed one): "
      "'' when it is valid, otherwise its first problem as 'line N: element E: message'.");
  py::class_<quilvane::Check>(m, "Check", "What a check of a document found: ok, or else the first problem in reason.")
      .def_property_readonly("ok", &quilvane::Check::ok, "Whether the document passed.")
      .def_readonly("reason", &quilvane::Check::reason, "The first problem; '' when it passed.")
      .def("__bool__", &quilvane::Check::ok)
      .def("__repr__", [](const quilvane::Check& c) {
        return c.ok() ? std::string("<quilvane.Check ok>")
                      : "<quilvane.Check failed: " + std::string(py::repr(py::str(c.reason))) + ">";
      });
  m.def(
      "well_formed",
      [](const py::object& document) {
        const std::string bytes = SourceBytes(document);
        py::gil_scoped_release unlocked;
        return quilvane::well_formed(bytes);
      },
      py::arg("document"),
      "Whether a document (str or bytes) is well-formed XML: a Check, its reason 'line N: message'.");
  m.def(
      "matches_schema",
      &MatchesSchema,
      py::arg("document"), py::arg("schema") = py::none(),
      "Whether a document (str or bytes) matches the RELAX NG schema at schema (default: the installed one): "
      "a Check, its reason 'line N: element E: message' (validate gives that reason alone).");
  m.def(
      "default_schema_path",
      [] {
        const std::string path = quilvane::default_schema_path();
        PyObject* text = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
        if (text == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::str>(text);
      },
        "The schema validate uses by default; '' when none is found.");

  py::class_<Batch>(m, "_Batch")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Batch::Next);

  m.def(
      "translate_files",
      [](const py::object& paths, const py::object& jobs, bool extended, const py::object& defines,
         const py::object& conditional, bool positions, const py::object& encoding,
         const py::object& max_input_size, const py::object& memory_limit) {
        if (PyUnicode_Check(paths.ptr()) || PyBytes_Check(paths.ptr()))
          throw py::type_error("paths must be a list of paths, not a single path");
        std::size_t workers = quilvane::DefaultJobs();
        if (!jobs.is_none()) {
          if (!PyLong_Check(jobs.ptr()) || PyBool_Check(jobs.ptr())) throw py::type_error("jobs must be an int");
          const long n = jobs.cast<long>();
          if (n < 1 || n > 1024) throw py::value_error("jobs must be between 1 and 1024");
          workers = static_cast<std::size_t>(n);
        }
        std::vector<py::object> list;
        for (const auto p : py::iter(paths)) list.push_back(py::reinterpret_borrow<py::object>(p));
        return std::make_unique<Batch>(std::move(list), MakeOptions(extended, defines, conditional, positions, encoding),
                                       MakeLimits(max_input_size, memory_limit), workers);
      },
      py::arg("paths"), py::arg("jobs") = py::none(), py::arg("extended") = false,
      py::arg("defines") = py::none(), py::arg("conditional") = py::none(), py::arg("positions") = false,
      py::arg("encoding") = py::none(), py::arg("max_input_size") = py::none(), py::arg("memory_limit") = py::none(),
      "Translates the files on `jobs` worker threads (default: one per core), yielding the results in input "
      "order; a file that cannot be read raises OSError at its place.");
}
