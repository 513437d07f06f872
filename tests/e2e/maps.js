// Reads a source map (its JSON text) with the source-map package and answers each
// line "GLINE:GCOL" of the queries with "GLINE:GCOL OLINE:OCOL NAME" (NAME "-" for
// an unnamed mapping, "none" when nothing maps there), one line each.
const { SourceMapConsumer } = require('source-map');

function answerQueries(mapText, queryText) {
  const consumer = new SourceMapConsumer(JSON.parse(mapText));
  const queries = queryText.split('\n').filter((line) => line.length > 0);
  let answers = '';
  for (const query of queries) {
    const [line, column] = query.split(':').map(Number);
    const found = consumer.originalPositionFor({ line, column });
    if (found.source === null) {
      answers += query + ' none\n';
    } else {
      answers += query + ' ' + found.line + ':' + found.column + ' ' + (found.name === null ? '-' : found.name) + '\n';
    }
  }
  return answers;
}

module.exports = { answerQueries };
