// mutool run annotate.js IN.pdf OUT.pdf: adds a free-text note and an
// "Approved" stamp below the text of the last page of IN.pdf.
var doc = new PDFDocument(scriptArgs[0]);
var page = doc.loadPage(doc.countPages() - 1);
var note = page.createAnnotation("FreeText");
note.setRect([72, 120, 400, 150]);
note.setContents("Reviewed by the committee");
note.update();
var stamp = page.createAnnotation("Stamp");
stamp.setRect([72, 60, 272, 110]);
stamp.setIcon("Approved");
stamp.update();
doc.save(scriptArgs[1]);
