set terminal pngcairo size 800,500
set output 'answer_time.png'
set title 'Time per answer against bank size'
set xlabel 'questions per bank'
set ylabel 'ms per answer'
set logscale xy
set grid
set key top left
plot 'answer_time.dat' using 1:2 with linespoints title 'korvat-drive, median', '' using 1:3 with linespoints title 'korvat-drive, mean', 'series_time.dat' using 1:2 with linespoints title 'korvat-bank simulate, five tests'
