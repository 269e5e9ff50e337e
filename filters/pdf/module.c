/* The loadable module is the filter library linked whole; this unit only
   gives the module target a source of its own. */
typedef int vs_pdf_module_unit;
