# Open and save time against document size, program beside floor.
# gnuplot -e "data='...'; out='...'" bench/plot.gnuplot
set terminal pngcairo size 800,500 font ",10"
set output out
set title "Scrivet: open and save time against document size (under Wine)"
set xlabel "document size (MB)"
set ylabel "seconds"
set key left top
set grid
set logscale xy
plot data using 1:2 with linespoints title "Open (LoadDocument)", \
     data using 1:3 with linespoints dashtype 2 title "Open floor (ReadFile + SetDlgItemTextA)", \
     data using 1:4 with linespoints title "Save (StoreDocument)", \
     data using 1:5 with linespoints dashtype 2 title "Save floor (Unicode text converted + replace)"
