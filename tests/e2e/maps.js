// Reads a source map (first argument) with the source-map package and answers each
// line "GLINE:GCOL" of the standard input with "GLINE:GCOL OLINE:OCOL NAME" (NAME
// "-" for an unnamed mapping, "none" when nothing maps there).
const fs = require('fs');
const { SourceMapConsumer } = require('source-map');

const consumer = new SourceMapConsumer(JSON.parse(fs.readFileSync(process.argv[2], 'utf8')));
const queries = fs.readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
for (const query of queries) {
  const [line, column] = query.split(':').map(Number);
  const found = consumer.originalPositionFor({ line, column });
  if (found.source === null) {
    console.log(query + ' none');
  } else {
    console.log(query + ' ' + found.line + ':' + found.column + ' ' + (found.name === null ? '-' : found.name));
  }
}
