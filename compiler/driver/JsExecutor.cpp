#include "compiler/driver/JsExecutor.h"

#include <duktape.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "compiler/driver/ConsoleStyle.h"

namespace zorv::compiler {
namespace {

// Heap-stash keys of the streams that print and alert write to.
constexpr const char* OUT_KEY = "zorvc.out";
constexpr const char* ERR_KEY = "zorvc.err";
// Heap-stash key of the int that receives the error of the first line lost on out.
constexpr const char* OUT_ERROR_KEY = "zorvc.outError";

struct Streams {
  std::ostream* out;
  std::ostream* err;
  int* outError;
};

std::ostream* stashedStream(duk_context* ctx, const char* key) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, key);
  auto* stream = static_cast<std::ostream*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return stream;
}

// Joins all arguments (converted to strings) with one space and writes them as one line.
duk_ret_t writeLine(duk_context* ctx, const char* key) {
  const duk_idx_t argCount = duk_get_top(ctx);
  duk_push_string(ctx, " ");
  duk_insert(ctx, 0);
  duk_join(ctx, argCount);
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, -1, &length);
  if (std::ostream* stream = stashedStream(ctx, key)) {
    errno = 0;
    stream->write(text, static_cast<std::streamsize>(length));
    *stream << std::endl;
    if (!*stream && key == OUT_KEY) {
      const int error = errno != 0 ? errno : EIO;
      duk_push_heap_stash(ctx);
      duk_get_prop_string(ctx, -1, OUT_ERROR_KEY);
      auto* outError = static_cast<int*>(duk_get_pointer(ctx, -1));
      duk_pop_2(ctx);
      if (outError != nullptr && *outError == 0) *outError = error;
    }
  }
  return 0;
}

duk_ret_t nativePrint(duk_context* ctx) { return writeLine(ctx, OUT_KEY); }
duk_ret_t nativeAlert(duk_context* ctx) { return writeLine(ctx, ERR_KEY); }

// Runs inside duk_safe_call so that an allocation failure while setting up the
// heap becomes an error result instead of the engine's fatal handler.
duk_ret_t installGlobals(duk_context* ctx, void* udata) {
  const auto* streams = static_cast<const Streams*>(udata);
  duk_push_heap_stash(ctx);
  duk_push_pointer(ctx, streams->out);
  duk_put_prop_string(ctx, -2, OUT_KEY);
  duk_push_pointer(ctx, streams->err);
  duk_put_prop_string(ctx, -2, ERR_KEY);
  duk_push_pointer(ctx, streams->outError);
  duk_put_prop_string(ctx, -2, OUT_ERROR_KEY);
  duk_pop(ctx);

  duk_push_global_object(ctx);
  duk_push_c_function(ctx, nativePrint, DUK_VARARGS);
  duk_put_prop_string(ctx, -2, "print");
  duk_push_c_function(ctx, nativeAlert, DUK_VARARGS);
  duk_put_prop_string(ctx, -2, "alert");
  duk_pop(ctx);
  return 0;
}

std::string takeErrorText(duk_context* ctx) {
  std::string text = duk_safe_to_string(ctx, -1);
  duk_pop(ctx);
  return text;
}

}  // namespace

JsRunResult runJavaScript(const std::string& code, std::ostream& out, std::ostream& err) {
  duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, nullptr);
  if (ctx == nullptr) return {JsRunResult::Status::NO_HEAP, {}};

  JsRunResult result;
  int outError = 0;
  Streams streams{&out, &err, &outError};
  if (duk_safe_call(ctx, installGlobals, &streams, 0, 1) != DUK_EXEC_SUCCESS) {
    result = {JsRunResult::Status::FAILED, takeErrorText(ctx)};
  } else {
    duk_pop(ctx);
    // The length form evaluates the whole text, also past a NUL byte.
    if (duk_peval_lstring(ctx, code.data(), code.size()) != 0) {
      result = {JsRunResult::Status::FAILED, takeErrorText(ctx)};
    }
  }
  duk_destroy_heap(ctx);
  result.outputError = outError;
  return result;
}

bool executeProgram(const std::string& code, ConsoleStyle& style, std::ostream& out, std::ostream& err) {
  const JsRunResult result = runJavaScript(code, out, err);
  if (result.status == JsRunResult::Status::NO_HEAP) {
    err << "ERROR: Failed to create the JavaScript engine heap." << std::endl;
    return false;
  }
  if (result.status == JsRunResult::Status::FAILED) {
    style.bg(ConsoleStyle::RED);
    style.fg(ConsoleStyle::WHITE);
    err << "Execution Error:";
    style.reset();
    err << ' ' << result.errorText << std::endl;
  }
  if (result.outputError != 0) {
    err << "ERROR: Failed to write the standard output: " << std::strerror(result.outputError) << "." << std::endl;
    return false;
  }
  return true;
}

}  // namespace zorv::compiler
