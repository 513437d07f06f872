// Writing the declarations and the main file's code on several threads. The output
// after the frame's prelude is a sequence of units (see OutputUnit), cut into chunks of
// consecutive units and taken in waves of a few chunks per thread. Each thread's
// generator of chunks writes a chunk into a text of its own, with a placeholder for
// every name (NameRequests) and the source-map notes in a builder of its own. The join
// of a wave then goes through its chunks in order on the calling thread: it puts each
// chunk's name requests to the real name generator, which decides every name in the
// order one generator writing everything would, takes the chunk's room in the output
// and moves its notes to their place; the chunks' texts, names put in, are then copied
// into their rooms on the threads. The join of a wave runs on the calling thread while
// the other threads write the next wave into a second set of texts.
//
// A chunk's generator knows the declarations that the chunks of the waves joined
// before recorded as written, and those the wave before recorded; not those of its own
// wave: it answers by a guess and logs it. The join checks the answers against the
// record of the chunks before; a wave's chunks that wrote a declaration an earlier
// chunk of the wave wrote are written once more with the guess of the first writing,
// and a chunk that still answered wrongly (or threw, or chose on the length of names)
// is written again by the calling thread's own generator, which then writes exactly
// what it would have written alone.

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/codegen/NameRequests.h"
#include "compiler/codegen/SourceMapBuilder.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// Fewer units are written by one thread: the chunks would cost more than they save.
constexpr size_t MIN_UNITS_FOR_CHUNKS = 64;
// Chunks per thread: enough that threads that finish early take more, few enough that
// each chunk's fixed costs stay small.
constexpr size_t CHUNKS_PER_THREAD = 16;
// The chunks are written and joined in waves of this many per thread: only one wave's
// texts and name requests are held at a time.
constexpr size_t WAVE_CHUNKS_PER_THREAD = 4;

using Note = std::pair<sourcemap::Position, SourceMapBuilder::OrigPosInfo>;

// One chunk as its generator left it.
struct ChunkOutput {
  // The chunk's bytes: those from begin to end of its worker's text.
  const std::string* text = nullptr;
  size_t begin = 0;
  size_t end = 0;
  std::vector<NameRequest> requests;
  // Columns are marks in the worker's text.
  std::vector<Note> notes;
  CodeGenImpl::EmittedLog log;
  std::exception_ptr error;
  // The offsets of the placeholders in the chunk's bytes, and how often each
  // request's placeholder stands there.
  std::vector<uint32_t> placeholders;
  std::vector<uint32_t> uses;
  // Once joined: the names, texts of the name generator or kept here, and where the
  // chunk's bytes go in the output.
  std::vector<std::string_view> names;
  std::deque<std::string> keptNames;
  bool joined = false;
  size_t at = 0;
};

// A thread's generator of chunks with its text, name requests and notes.
struct ChunkWorker {
  std::string text;
  NameRequests requests;
  std::unique_ptr<SourceMapBuilder> notes;
  std::unique_ptr<CodeGenImpl> generator;
};

}  // namespace

bool CodeGenImpl::wroteOnlyPlaceholdersSince(int64_t before) const {
  const std::string_view text = out.written();
  for (auto at = static_cast<size_t>(before); at < text.size(); at += NameRequests::PLACEHOLDER_SIZE) {
    if (text[at] != NameRequests::PLACEHOLDER_BYTE) return false;
  }
  return true;
}

void CodeGenImpl::writeUnit(const OutputUnit& unit) {
  switch (unit.kind) {
    case OutputUnit::Kind::DECLARATION:
      generateDeclaration(unitsOwner->declarationOrder[unit.index]);
      break;
    case OutputUnit::Kind::MAIN_OPENING:
      out << "!function(){";
      generatePolyfillCalls();
      break;
    case OutputUnit::Kind::MAIN_STATEMENT:
      parser::Visitor::visitNode(mainProgram->body[unit.index]);
      break;
    case OutputUnit::Kind::MAIN_CLOSING:
      out << "}();";
      break;
  }
}

namespace {

// The lines a node's location spans; 1 without a location.
size_t linesOf(const parser::Node* node) {
  if (node == nullptr) return 1;
  const parser::SourceLocation location = node->getLoc();
  if (location.isFake() || location.end.line < location.start.line) return 1;
  return location.end.line - location.start.line + 1;
}

}  // namespace

size_t CodeGenImpl::unitWeight(const OutputUnit& unit) const {
  switch (unit.kind) {
    case OutputUnit::Kind::DECLARATION:
      break;
    case OutputUnit::Kind::MAIN_STATEMENT:
      return linesOf(mainProgram->body[unit.index].get());
    case OutputUnit::Kind::MAIN_OPENING:
    case OutputUnit::Kind::MAIN_CLOSING:
      return 1;
  }
  const symbol_table::Symbol* symbol = dependencyGraph.getNodeValue(declarationOrder[unit.index]);
  const parser::Node* declaring = symbol != nullptr ? tree_steps::nodeOf(symbol) : nullptr;
  const auto* module = dyn_cast<parser::ModuleDeclaration>(declaring);
  if (module == nullptr) return linesOf(declaring);
  // A module writes its functions and variables; its classes are units of their own.
  size_t weight = 1;
  const symbol_table::Scope* members = moduleMembers(module);
  if (members == nullptr || members->symbols == nullptr) return weight;
  for (const auto& [name, member] : *members->symbols) {
    if (member == nullptr) continue;
    if (member->kind == symbol_table::Symbol::Kind::OVERLOAD) {
      for (const auto& function : member->getAllOverloadedFuncs()) {
        weight += linesOf(tree_steps::nodeOf(function.get()));
      }
      continue;
    }
    const parser::Node* node = tree_steps::nodeOf(member.get());
    if (isa<parser::FunctionDeclaration>(node) || isa<parser::VariableDeclarator>(node)) weight += linesOf(node);
  }
  return weight;
}

bool CodeGenImpl::generateInChunks() {
  if (settings.threads < 2 || !settings.taskRunner || settings.deferredNames != nullptr) return false;
  // The source-map builder's notes are joined; any other listener follows one generator.
  auto* const mapBuilder = dynamic_cast<SourceMapBuilder*>(nodeListener);
  if (nodeListener != nullptr && mapBuilder == nullptr) return false;
  const size_t statements = mainProgram != nullptr ? mainProgram->body.size() : 0;
  if (dependencyGraph.size() + statements < MIN_UNITS_FOR_CHUNKS) return false;

  declarationOrder = dependencyGraph.getTopSortedIds();
  units.clear();
  units.reserve(declarationOrder.size() + statements + 2);
  for (size_t i = 0; i < declarationOrder.size(); ++i) {
    units.push_back({OutputUnit::Kind::DECLARATION, static_cast<uint32_t>(i)});
  }
  units.push_back({OutputUnit::Kind::MAIN_OPENING, 0});
  for (size_t i = 0; i < statements; ++i) units.push_back({OutputUnit::Kind::MAIN_STATEMENT, static_cast<uint32_t>(i)});
  units.push_back({OutputUnit::Kind::MAIN_CLOSING, 0});

  const size_t threads = settings.threads;
  // The chunks end where the units' weights pass a multiple of an equal share of their
  // sum: a unit heavier than a share ends a chunk of its own, and no chunk is empty.
  size_t totalWeight = 0;
  std::vector<size_t> weights(units.size());
  for (size_t i = 0; i < units.size(); ++i) totalWeight += weights[i] = unitWeight(units[i]);
  const size_t shares = std::min(units.size(), threads * CHUNKS_PER_THREAD);
  std::vector<size_t> chunkStarts{0};
  size_t reached = 0;
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    const size_t before = reached;
    reached += weights[i];
    if (reached * shares / totalWeight > before * shares / totalWeight) chunkStarts.push_back(i + 1);
  }
  chunkStarts.push_back(units.size());
  const size_t chunkCount = chunkStarts.size() - 1;
  const auto firstUnit = [&](size_t chunk) { return chunkStarts[chunk]; };

  std::vector<ChunkOutput> chunks(chunkCount);
  const size_t waveChunks = threads * WAVE_CHUNKS_PER_THREAD;
  // The waves take the two sets of workers in turn: one wave's texts are joined and
  // copied out while the next wave is written into the other set's.
  std::vector<ChunkWorker> workerSets[2] = {std::vector<ChunkWorker>(threads), std::vector<ChunkWorker>(threads)};
  // What the workers' generators take from this one, read once before any join runs.
  const uint32_t line = currentLine;
  const std::string objectCreate = objectCreateFuncName;
  const std::string dictionaryMaker = dictionaryMakerName;
  // Task `task`'s share of writing the chunks listed into the workers' texts: it takes
  // chunks from next until none is left, each guessing by firstRecorded.
  const auto writeShare = [&](size_t task, std::vector<ChunkWorker>& workers, const std::vector<uint32_t>& list,
                              std::atomic<size_t>& next,
                              const common::PointerMap<parser::Node, uint32_t>* firstRecorded) {
    ChunkWorker& worker = workers[task];
    Settings own = settings;
    own.output = &worker.text;
    own.deferredNames = &worker.requests;
    worker.requests.decider = &idGenerator;
    own.nodeListener = nullptr;
    if (mapBuilder != nullptr) {
      if (!worker.notes) worker.notes = std::make_unique<SourceMapBuilder>();
      own.nodeListener = worker.notes.get();
    }
    const auto start = [&] {
      worker.generator.reset();
      worker.generator = std::make_unique<CodeGenImpl>(own);
      CodeGenImpl& generator = *worker.generator;
      generator.unitsOwner = this;
      generator.currentLine = line;
      generator.objectCreateFuncName = objectCreate;
      generator.dictionaryMakerName = dictionaryMaker;
      if (worker.notes) worker.notes->onStart(generator);
      generator.out.openWrites();
    };
    if (worker.generator) {
      worker.generator->out.openWrites();
    } else {
      start();
    }
    for (size_t at = next++; at < list.size(); at = next++) {
      const uint32_t chunk = list[at];
      ChunkOutput& output = chunks[chunk];
      output = ChunkOutput();
      output.log.chunk = chunk;
      output.log.firstRecorded = firstRecorded;
      output.log.joined = &emittedDeclarations;
      CodeGenImpl& generator = *worker.generator;
      // Each chunk starts with no record of its own: its names' placeholders and its
      // declarations written are its own.
      generator.emittedDeclarations.clear();
      generator.variableNamings.clear();
      generator.emittedLog = &output.log;
      output.text = &worker.text;
      output.begin = generator.out.size();
      try {
        for (size_t unit = firstUnit(chunk); unit < firstUnit(chunk + 1); ++unit) generator.writeUnit(units[unit]);
      } catch (...) {
        output.error = std::current_exception();
      }
      output.end = generator.out.size();
      generator.emittedLog = nullptr;
      const std::string_view written = generator.out.written().substr(output.begin);
      NameRequests::findPlaceholders(written, output.placeholders);
      NameRequests::countUses(written, output.placeholders, output.uses);
      output.requests = worker.requests.take();
      if (worker.notes) {
        output.notes = std::move(worker.notes->positions);
        worker.notes->positions.clear();
      }
      // A generator left by an exception may be in the middle of a node: a new one goes on.
      if (output.error) start();
    }
    worker.generator->out.closeWrites();
  };
  // Writes the chunks listed on the threads, each guessing by firstRecorded.
  const auto writeChunks = [&](std::vector<ChunkWorker>& workers, const std::vector<uint32_t>& list,
                               const common::PointerMap<parser::Node, uint32_t>* firstRecorded) {
    std::atomic<size_t> next{0};
    settings.taskRunner(std::min(threads, list.size()),
                        [&](size_t task) { writeShare(task, workers, list, next, firstRecorded); });
  };
  // Whether the record of declarations written holds the declaration: with a join beside
  // a writing, the one of the waves joined before or the one of this join.
  const auto joinedHas = [&](parser::Node* declaration) {
    return emittedDeclarations.contains(declaration) ||
           (emittedInJoin != nullptr && emittedInJoin->contains(declaration));
  };
  // The join, in chunk order: the names are decided and the output's room taken; the
  // chunks' bytes are copied in later (fillChunks). Gives whether a chunk was written
  // again here, which the record of the declarations written then tells apart from its
  // first writing.
  const auto joinChunks = [&](size_t first, size_t last) {
    bool wroteAgain = false;
    for (size_t chunk = first; chunk < last; ++chunk) {
      ChunkOutput& output = chunks[chunk];
      // The records are large and read in no order: the slots of the declarations
      // checked are loaded together rather than one after the other.
      for (parser::Node* declaration : output.log.answeredAbsent) emittedDeclarations.prefetch(declaration);
      for (parser::Node* declaration : output.log.answeredPresent) emittedDeclarations.prefetch(declaration);
      bool exact = !output.error && !output.log.dependsOnNames;
      for (size_t i = 0; exact && i < output.log.answeredAbsent.size(); ++i) {
        exact = !joinedHas(output.log.answeredAbsent[i]);
      }
      for (size_t i = 0; exact && i < output.log.answeredPresent.size(); ++i) {
        exact = joinedHas(output.log.answeredPresent[i]);
      }
      if (!exact) {
        wroteAgain = true;
        for (size_t unit = firstUnit(chunk); unit < firstUnit(chunk + 1); ++unit) writeUnit(units[unit]);
        continue;
      }
      for (parser::Node* declaration : output.log.marks) {
        if (emittedInJoin != nullptr) {
          emittedInJoin->insert(declaration);
        } else {
          emittedDeclarations.insert(declaration);
        }
      }
      // Each query's first record is loaded a few queries ahead.
      constexpr size_t PREFETCH_AHEAD = 8;
      const size_t requests = output.requests.size();
      output.names.resize(requests);
      for (size_t i = 0; i < std::min(requests, PREFETCH_AHEAD); ++i) idGenerator.prefetch(output.requests[i]);
      for (size_t i = 0; i < requests; ++i) {
        if (i + PREFETCH_AHEAD < requests) idGenerator.prefetch(output.requests[i + PREFETCH_AHEAD]);
        output.names[i] = NameRequests::resolve(idGenerator, output.requests[i], output.keptNames);
      }
      output.requests = std::vector<NameRequest>();
      const std::string_view text = std::string_view(*output.text).substr(output.begin, output.end - output.begin);
      output.joined = true;
      output.at = out.appendRoom(NameRequests::filledSize(text, output.placeholders, output.uses, output.names));
      if (mapBuilder == nullptr) continue;
      // A note's mark moves by the chunk's place in the output and by the length the
      // names before it add to their placeholders.
      int64_t shift = static_cast<int64_t>(output.at) - static_cast<int64_t>(output.begin);
      size_t next = 0;
      for (auto& [generated, info] : output.notes) {
        const auto mark = static_cast<size_t>(generated.column) - output.begin;
        for (; next < output.placeholders.size() && output.placeholders[next] < mark; ++next) {
          shift += static_cast<int64_t>(output.names[placeholderIndex(text, output.placeholders[next])].size()) -
                   static_cast<int64_t>(NameRequests::PLACEHOLDER_SIZE);
        }
        generated.column = static_cast<int32_t>(static_cast<int64_t>(generated.column) + shift);
        mapBuilder->appendNote(generated, info);
      }
      output.notes = std::vector<Note>();
    }
    return wroteAgain;
  };
  // Copies the joined chunks' bytes, names put in, into their rooms on the threads; the
  // workers' texts then start again.
  const auto fillChunks = [&](size_t first, size_t last) {
    char* const written = out.data();
    std::atomic<size_t> next{first};
    settings.taskRunner(std::min(threads, last - first), [&](size_t) {
      for (size_t chunk = next++; chunk < last; chunk = next++) {
        const ChunkOutput& output = chunks[chunk];
        if (!output.joined) continue;
        const std::string_view text = std::string_view(*output.text).substr(output.begin, output.end - output.begin);
        NameRequests::fill(text, output.placeholders, output.names, written + output.at);
      }
    });
    for (size_t chunk = first; chunk < last; ++chunk) chunks[chunk] = ChunkOutput();
    for (ChunkWorker& worker : workerSets[first / waveChunks % 2]) worker.text.clear();
  };
  // Each declaration that the chunks of a wave recorded, with the first chunk that
  // recorded it: the guess for the writing again of the wave's chunks, and for the
  // writing of the next wave beside the wave's join. The waves take the two in turn.
  common::PointerMap<parser::Node, uint32_t> recordedInWave[2];
  const auto recordWave = [&](size_t waveStart, size_t waveEnd) {
    common::PointerMap<parser::Node, uint32_t>& firstRecorded = recordedInWave[waveStart / waveChunks % 2];
    firstRecorded.clear();
    size_t marks = 0;
    for (size_t chunk = waveStart; chunk < waveEnd; ++chunk) marks += chunks[chunk].log.marks.size();
    firstRecorded.reserve(marks);
    for (size_t chunk = waveEnd; chunk-- > waveStart;) {
      for (parser::Node* declaration : chunks[chunk].log.marks) {
        firstRecorded.put(declaration, static_cast<uint32_t>(chunk));
      }
    }
    return &firstRecorded;
  };
  common::PointerSet<parser::Node> joinRecord;
  std::vector<uint32_t> list;
  // The wave written before and not joined yet, and its record of the declarations
  // written (recordWave).
  size_t pendingStart = 0;
  size_t pendingEnd = 0;
  const common::PointerMap<parser::Node, uint32_t>* pendingRecorded = nullptr;
  for (size_t waveStart = 0; waveStart < chunkCount; waveStart += waveChunks) {
    const size_t waveEnd = std::min(chunkCount, waveStart + waveChunks);
    std::vector<ChunkWorker>& workers = workerSets[waveStart / waveChunks % 2];
    list.clear();
    for (size_t chunk = waveStart; chunk < waveEnd; ++chunk) list.push_back(static_cast<uint32_t>(chunk));
    bool joinWroteAgain = false;
    if (pendingEnd > pendingStart) {
      // The wave before is joined on one task while the others write this wave, which
      // guesses that the declarations the wave before recorded are written. The joined
      // record stays as it is meanwhile: the join records into its own.
      std::atomic<size_t> next{0};
      emittedInJoin = &joinRecord;
      settings.taskRunner(std::min(threads, list.size() + 1), [&](size_t task) {
        if (task == 0) joinWroteAgain = joinChunks(pendingStart, pendingEnd);
        writeShare(task, workers, list, next, pendingRecorded);
      });
      emittedInJoin = nullptr;
      emittedDeclarations.absorb(std::move(joinRecord));
      fillChunks(pendingStart, pendingEnd);
    } else {
      writeChunks(workers, list, nullptr);
    }
    // A declaration that a chunk wrote again because a chunk before it in the wave had
    // written it (the base of a class, written before the class where the order has
    // not reached it): such chunks are written once more, guessing by the first chunk
    // that recorded each declaration this time. Where the join beside the writing wrote
    // a chunk again, the record it left may differ from the guess: the chunks whose
    // answers it contradicts are written once more too.
    const common::PointerMap<parser::Node, uint32_t>* firstRecorded = recordWave(waveStart, waveEnd);
    const auto guess = [&](parser::Node* declaration, size_t chunk) {
      const uint32_t* first = firstRecorded->find(declaration);
      return emittedDeclarations.contains(declaration) || (first != nullptr && *first < chunk);
    };
    list.clear();
    for (size_t chunk = waveStart; chunk < waveEnd; ++chunk) {
      const CodeGenImpl::EmittedLog& log = chunks[chunk].log;
      bool again = false;
      for (size_t i = 0; !again && i < log.answeredAbsent.size(); ++i) {
        const uint32_t* first = firstRecorded->find(log.answeredAbsent[i]);
        again = (first != nullptr && *first < chunk) ||
                (joinWroteAgain && emittedDeclarations.contains(log.answeredAbsent[i]));
      }
      for (size_t i = 0; joinWroteAgain && !again && i < log.answeredPresent.size(); ++i) {
        again = !guess(log.answeredPresent[i], chunk);
      }
      if (again) list.push_back(static_cast<uint32_t>(chunk));
    }
    if (!list.empty()) {
      writeChunks(workers, list, firstRecorded);
      firstRecorded = recordWave(waveStart, waveEnd);
    }
    pendingStart = waveStart;
    pendingEnd = waveEnd;
    pendingRecorded = firstRecorded;
  }
  if (pendingEnd > pendingStart) {
    joinChunks(pendingStart, pendingEnd);
    fillChunks(pendingStart, pendingEnd);
  }
  return true;
}

}  // namespace zorv::compiler
